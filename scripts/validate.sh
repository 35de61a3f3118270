#!/usr/bin/env bash
# Validates the four plug-in bundles of a build tree (both plug-ins, VST3 and
# LV2) with pluginval at strictness 10, all four at once.
#
#   scripts/validate.sh BUILD_DIR [CONFIG]
#
# The validator is $PLUGINVAL, else ../shared/tools/pluginval beside the
# repository. Without one it says so in one line and succeeds; a failing
# validation fails.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: validate.sh BUILD_DIR [CONFIG]}" && pwd)
config=${2:-Release}
pluginval=${PLUGINVAL:-$root/../shared/tools/pluginval}

if [ ! -x "$pluginval" ]; then
    echo "No plug-in validator at $pluginval: skipping the validation."
    exit 0
fi

# Its editor tests need an X display.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a "$0" "$build" "$config"
fi

bundles=(
    "$build/equalizer/Quorrenfeld_artefacts/$config/VST3/Quorrenfeld.vst3"
    "$build/equalizer/Quorrenfeld_artefacts/$config/LV2/Quorrenfeld.lv2"
    "$build/deesser/Tessarine_artefacts/$config/VST3/Tessarine.vst3"
    "$build/deesser/Tessarine_artefacts/$config/LV2/Tessarine.lv2"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pids=()
for i in "${!bundles[@]}"; do
    bundle=${bundles[$i]}
    if [ ! -d "$bundle" ]; then
        echo "Missing bundle: $bundle"
        exit 1
    fi

    # JUCE's LV2 host also loads ~/.lv2, where an installed copy with the same
    # URI would hide the bundle under test: each run gets an empty home.
    mkdir -p "$work/home$i"
    HOME="$work/home$i" "$pluginval" --strictness-level 10 --validate "$bundle" > "$work/log$i" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!bundles[@]}"; do
    name=$(basename "${bundles[$i]}")
    if wait "${pids[$i]}"; then
        echo "pluginval passed: $name"
    else
        echo "pluginval failed: $name; the end of its log:"
        tail -n 40 "$work/log$i"
        status=1
    fi
done

exit $status
