#!/usr/bin/env bash
# Tries the built plug-ins in Ardour as a new user would, through Ardour's
# headless Lua interpreter and its "None (Dummy)" audio backend: both LV2 and
# both VST3 bundles on one 16-channel track of a new session. It reads every
# parameter back, sets one per plug-in, saves, reopens the session in a new
# Ardour process and reads them all again. It fails when a value differs from
# what the host should show, above all when an LV2 value reads 0 where the
# default is not 0.
#
#   scripts/ardour-check.sh [build folder]     (default: build/test)
#
# ARDOUR_CHECK_KEEP=1 keeps the temporary folder (session, logs) for a look.
#
# Needs Ardour (Debian: apt-get install ardour) and xvfb-run; installs nothing.
# Ardour's own configuration, caches and plug-in folders are kept in a
# temporary HOME, so nothing of the user's changes. Not part of the test run:
# it needs a program the build does not, and Ardour's view of LV2 values is
# Ardour's (see the summary).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

die() { echo "ardour-check: $*" >&2; exit 2; }

[ -d "${1:-$root/build/test}" ] || die "no build folder ${1:-$root/build/test}; usage: $0 [build folder]"
build=$(cd "${1:-$root/build/test}" && pwd)

#------------------------------------------------------------------------------
# Ardour, its VST3 scanner and a display
candidate=$(compgen -c | grep -E '^ardour[0-9]+-lua$' | sort -V | tail -n 1 || true)
lua=${candidate:+$(command -v "$candidate")}
[ -n "$lua" ] || die "no ardourN-lua found; install Ardour (Debian: apt-get install ardour)"

major=$(basename "$lua" | sed -E 's/^ardour([0-9]+)-lua$/\1/')
libdir=${ARDOUR_LIB_DIR:-/usr/lib/ardour$major}
scanner="$libdir/ardour-vst3-scanner"
[ -x "$scanner" ] || die "no VST3 scanner at $scanner (set ARDOUR_LIB_DIR)"
command -v xvfb-run >/dev/null || die "xvfb-run is needed: JUCE plug-ins open an X connection when they load"

#------------------------------------------------------------------------------
# The bundles
products=(Quorrenfeld Tessarine)

find_bundle() {
    local found
    found=$(find "$build" -type d -path "*/$1_artefacts/*/$2/$1.$3" -prune | head -n 2)
    [ -n "$found" ] || die "no $1.$3 under $build; build the plug-ins first"
    [ "$(wc -l <<<"$found")" -eq 1 ] || die "more than one $1.$3 under $build"
    echo "$found"
}

#------------------------------------------------------------------------------
# A user of our own, in a temporary folder
work=$(mktemp -d)
if [ -n "${ARDOUR_CHECK_KEEP:-}" ]; then
    echo "ardour-check: keeping $work"
else
    trap 'rm -rf "$work"' EXIT
fi

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
mkdir -p "$XDG_CONFIG_HOME/ardour$major" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" \
         "$HOME/.vst3" "$work/lv2"

# The dummy backend is listed only when the configuration asks for it.
cat >"$XDG_CONFIG_HOME/ardour$major/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
EOF

for product in "${products[@]}"; do
    lv2_bundle=$(find_bundle "$product" LV2 lv2)
    vst3_bundle=$(find_bundle "$product" VST3 vst3)
    ln -s "$lv2_bundle" "$work/lv2/"
    ln -s "$vst3_bundle" "$HOME/.vst3/"
done

# lilv names an LV2 class only when the LV2 core vocabulary is installed (on
# Debian, in lv2-dev); without it Ardour files every LV2 plug-in as "Plugin".
vocabulary=
for folder in /usr/lib/lv2 /usr/lib/x86_64-linux-gnu/lv2 /usr/local/lib/lv2; do
    [ -f "$folder/core.lv2/lv2core.ttl" ] && vocabulary="$folder" && break
done
vocabulary_note="system ($vocabulary)"
if [ -z "$vocabulary" ]; then
    juce_copy=/usr/share/juce/modules/juce_audio_processors/format_types/LV2_SDK/lv2/lv2
    if [ -f "$juce_copy/core/lv2core.ttl" ]; then
        vocabulary=$juce_copy
        vocabulary_note="not installed; JUCE's copy used ($juce_copy)"
    else
        vocabulary_note="not installed: LV2 classes show as \"Plugin\""
    fi
fi
export LV2_PATH="${vocabulary:+$vocabulary:}$work/lv2"

# Ardour lists a VST3 plug-in only once its scanner has indexed the bundle.
for product in "${products[@]}"; do
    if ! LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
         xvfb-run -a "$scanner" -q "$HOME/.vst3/$product.vst3" >"$work/scan-$product.log" 2>&1; then
        cat "$work/scan-$product.log" >&2
        die "the VST3 scanner failed on $product.vst3"
    fi
done

#------------------------------------------------------------------------------
# The session, in Ardour's Lua
session_dir="$work/session"

cat >"$work/check.lua" <<EOF
local phase = PHASE
local session_dir, session_name = "$session_dir", "check"
local products = { "Quorrenfeld", "Tessarine" }

-- One parameter per product is set, to a value away from its default; the
-- VST3 value is normalised, and both ranges are linear.
local edits = {
    Quorrenfeld = { name = "EQ 4 gain", value = 6, minimum = -24, maximum = 24 },
    Tessarine   = { name = "Ratio",     value = 8, minimum = 1,   maximum = 20 },
}
EOF

cat >>"$work/check.lua" <<'EOF'

local formats = { { name = "LV2", type = ARDOUR.PluginType.LV2 }, { name = "VST3", type = ARDOUR.PluginType.VST3 } }

local function out (...)
    local fields = { "@@" }
    for _, v in ipairs ({ ... }) do fields[#fields + 1] = tostring (v) end
    print (table.concat (fields, "\t"))
end

local function wait (seconds) ARDOUR.LuaAPI.usleep (math.floor (seconds * 1000000)) end

local function format_of (insert)
    for _, f in ipairs (formats) do
        if insert:type () == f.type then return f.name end
    end
    return "other"
end

-- Every host-visible parameter of a plug-in as Ardour's controls show it:
-- LV2 parameters are patch properties in their own units, VST3 parameters
-- are normalised.
local function parameters (proc)
    local insert = proc:to_insert ()
    local result = {}

    if format_of (insert) == "LV2" then
        local automatable = proc:to_automatable ()
        for parameter in automatable:all_automatable_params ():iter () do
            -- Ardour's Lua has no name for the property automation type;
            -- its controls are named after it.
            local control = automatable:automation_control (parameter, false)
            if control:name ():find ("^property%-") then
                local desc = control:desc ()
                result[#result + 1] = {
                    name = desc.label, default = desc.normal, range = desc.upper - desc.lower,
                    get = function () return control:get_value () end,
                    set = function (v) control:set_value (v, PBD.GroupControlDisposition.NoGroup) end }
            end
        end
    else
        local plugin = insert:plugin (0)
        for j = 0, plugin:parameter_count () - 1 do
            if plugin:parameter_is_control (j) and plugin:parameter_is_input (j) then
                local _, d = plugin:get_parameter_descriptor (j, ARDOUR.ParameterDescriptor ())
                result[#result + 1] = {
                    name = plugin:parameter_label (j), default = d[2].normal, range = d[2].upper - d[2].lower,
                    get = function () return ARDOUR.LuaAPI.get_processor_param (proc, j, true) end,
                    set = function (v) ARDOUR.LuaAPI.set_processor_param (proc, j, v) end }
            end
        end
    end

    return result
end

local function edited_value (product, format)
    local e = edits[product]
    if format == "LV2" then return e.value end
    return (e.value - e.minimum) / (e.maximum - e.minimum)
end

-- Reads every parameter and reports what differs from what the host should show.
local function check (proc, product, format, edited)
    local insert = proc:to_insert ()
    local label = product .. " " .. format
    local list = parameters (proc)
    local matching, zeros, edit_text = 0, 0, "-"

    if #list == 0 then out ("fail", phase, label, "shows no parameters") end

    for _, p in ipairs (list) do
        local value = p.get ()
        local expected = p.default
        local is_edit = edited and p.name == edits[product].name
        if is_edit then expected = edited_value (product, format) end

        if math.abs (value - expected) <= 1.0e-3 * math.max (p.range, 1.0e-6) then
            matching = matching + 1
        else
            local why = ""
            if value == 0 and p.default ~= 0 then
                zeros = zeros + 1
                why = " (reads 0 where the default is not 0)"
            end
            out ("fail", phase, label, string.format ("%s reads %g, expected %g%s", p.name, value, expected, why))
        end

        if is_edit then edit_text = string.format ("%s = %g", p.name, value) end
    end

    out ("row", phase, label, #list, matching, zeros,
         insert:input_streams ():n_audio () .. "/" .. insert:output_streams ():n_audio (), edit_text)
end

local function plugins_on (route)
    local found, i = {}, 0
    while true do
        local proc = route:nth_plugin (i)
        if proc:isnil () then break end
        found[#found + 1] = proc
        i = i + 1
    end
    return found
end

if not AudioEngine:set_backend ("None (Dummy)", "", "") then
    out ("fail", phase, "Ardour", "no dummy backend")
    return
end

if phase == "new" then
    if create_session (session_dir, session_name, 48000) == nil then
        out ("fail", phase, "Ardour", "cannot create a session")
        return
    end

    local track = Session:new_audio_track (16, 16, nil, 1, "Ambisonic", ARDOUR.PresentationInfo.max_order,
                                           ARDOUR.TrackMode.Normal, true):front ()

    for _, product in ipairs (products) do
        for _, f in ipairs (formats) do
            local info = nil
            for p in ARDOUR.LuaAPI.list_plugins ():iter () do
                if p.name == product and p.type == f.type then info = p end
            end

            if info == nil then
                out ("fail", phase, product .. " " .. f.name, "not listed by Ardour")
            else
                out ("category", product .. " " .. f.name, info.category)
                local proc = ARDOUR.LuaAPI.new_plugin (Session, info.unique_id, f.type, "")
                if proc:isnil () then
                    out ("fail", phase, product .. " " .. f.name, "cannot be instantiated")
                else
                    track:add_processor_by_index (proc, -1, nil, true)
                end
            end
        end
    end

    -- Let the engine run the plug-ins for a while before reading.
    wait (1.0)

    local procs = plugins_on (track)
    for _, proc in ipairs (procs) do
        local insert = proc:to_insert ()
        check (proc, insert:plugin (0):name (), format_of (insert), false)
    end

    for _, proc in ipairs (procs) do
        local insert = proc:to_insert ()
        local product, format = insert:plugin (0):name (), format_of (insert)
        for _, p in ipairs (parameters (proc)) do
            if p.name == edits[product].name then p.set (edited_value (product, format)) end
        end
    end

    wait (0.5)
    phase = "edited"

    for _, proc in ipairs (procs) do
        local insert = proc:to_insert ()
        check (proc, insert:plugin (0):name (), format_of (insert), true)
    end

    Session:save_state ("", false, false, false, false, false)
    close_session ()
    out ("done", "new")
else
    if load_session (session_dir, session_name) == nil then
        out ("fail", phase, "Ardour", "cannot reopen the session")
        return
    end

    wait (1.0)

    local track = Session:route_by_name ("Ambisonic")
    if track:isnil () then
        out ("fail", phase, "Ardour", "the track is gone")
    else
        for _, proc in ipairs (plugins_on (track)) do
            local insert = proc:to_insert ()
            check (proc, insert:plugin (0):name (), format_of (insert), true)
        end
    end

    close_session ()
    out ("done", "reopened")
end
EOF

run_phase() {
    sed "s/^local phase = PHASE$/local phase = \"$1\"/" "$work/check.lua" >"$work/$1.lua"
    timeout 300 xvfb-run -a "$lua" "$work/$1.lua" >"$work/$1.log" 2>&1 || true
    grep '^@@' "$work/$1.log" | sed 's/^@@\t//' >>"$work/results" || true
    if ! grep -q "^@@.done" "$work/$1.log"; then
        echo "Ardour stopped before the $1 phase was done; its output:" >&2
        cat "$work/$1.log" >&2
        echo "fail	$1	Ardour	did not finish" >>"$work/results"
    fi
}

: >"$work/results"
run_phase new
run_phase reopened

#------------------------------------------------------------------------------
# Summary
echo "Ardour: $(basename "$lua"), dummy backend, one 16-channel track"
echo "Bundles: $build"
echo "LV2 class vocabulary: $vocabulary_note"
echo
echo "Categories Ardour lists:"
awk -F '\t' '$1 == "category" { printf "  %-18s %s\n", $2, $3 }' "$work/results"
echo
printf "  %-9s %-18s %6s %9s %13s %6s  %s\n" phase plug-in params "as shown" "0 not default" "in/out" "edited parameter"
awk -F '\t' '$1 == "row" { printf "  %-9s %-18s %6s %9s %13s %6s  %s\n", $2, $3, $4, $5, $6, $7, $8 }' "$work/results"

for phase in new edited reopened; do
    rows=$(awk -F '\t' -v phase="$phase" '$1 == "row" && $2 == phase' "$work/results" | wc -l)
    [ "$rows" -eq 4 ] || printf 'fail\t%s\tArdour\t%s of 4 plug-ins on the track\n' "$phase" "$rows" >>"$work/results"
done

failures=$(awk -F '\t' '$1 == "fail"' "$work/results" | wc -l)
if [ "$failures" -gt 0 ]; then
    echo
    echo "FAILED: $failures values or steps differ from what the host should show:"
    # At most four lines for each plug-in in each phase.
    awk -F '\t' '$1 == "fail" {
        key = $2 FS $3
        if (++count[key] <= 4) printf "  %-9s %-18s %s\n", $2, $3, $4
        else if (count[key] == 5) order[++n] = key
        more[key] = count[key] - 4
    }
    END { for (i = 1; i <= n; ++i) { split (order[i], k, FS); printf "  %-9s %-18s ... and %d more\n", k[1], k[2], more[order[i]] } }' \
        FS='\t' "$work/results"

    if awk -F '\t' '$1 == "fail" && $3 ~ / LV2$/ && $4 ~ /reads 0 where/ { found = 1 } END { exit ! found }' "$work/results"; then
        echo
        echo "Note: Ardour 7.3 keeps an LV2 parameter's value in its control only once it has set the value"
        echo "itself; values the plug-in reports do not reach these controls."
    fi
    exit 1
fi

echo
echo "PASSED: every parameter reads its default, the edited one its new value, before and after reopening"
