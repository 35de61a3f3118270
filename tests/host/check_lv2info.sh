#!/usr/bin/env bash
# Checks what lilv, an LV2 host independent of JUCE, reads from a built bundle:
# the URI, the name, the plug-in class, and sixteen audio inputs and outputs.
# Usage: check_lv2info.sh <lv2info> <bundle folder> <uri> <name> <class label> <LV2 vocabulary folder>
set -euo pipefail

lv2info=$1 bundle=$2 uri=$3 name=$4 class=$5 vocabulary=$6

[ -f "$vocabulary/core/lv2core.ttl" ] || { echo "FAIL: no LV2 core vocabulary in $vocabulary"; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
info=$(LV2_PATH="$vocabulary:$(dirname "$bundle")" HOME="$home" "$lv2info" "$uri")

fail() { echo "FAIL: $*"; echo "$info"; exit 1; }

[ "$(head -n 1 <<<"$info")" = "$uri" ] || fail "URI"
grep -Eq "^[[:space:]]+Name:[[:space:]]+$name\$" <<<"$info" || fail "name"
grep -Eq "^[[:space:]]+Class:[[:space:]]+$class\$" <<<"$info" || fail "class (expected $class)"
grep -q "Binary:.*$(basename "$bundle")/lib$name.so" <<<"$info" || fail "binary"

# Each port lists its types on consecutive lines.
ports=$(awk '/^\tPort [0-9]+:/ { if (p) print p; p = "" } /lv2core#|atom#/ { p = p " " $NF } END { print p }' <<<"$info")
audio_in=$(grep "AudioPort" <<<"$ports" | grep -c "InputPort" || true)
audio_out=$(grep "AudioPort" <<<"$ports" | grep -c "OutputPort" || true)

[ "$audio_in" -eq 16 ] || fail "$audio_in audio inputs"
[ "$audio_out" -eq 16 ] || fail "$audio_out audio outputs"
echo "$uri: $class, $audio_in audio inputs, $audio_out audio outputs"
