#!/usr/bin/env bash
# Installs the dependencies, builds both plug-ins (VST3, LV2, Standalone) and
# installs the VST3 and LV2 bundles.
#
#   scripts/setup.sh                 # into ~/.vst3 and ~/.lv2
#   scripts/setup.sh --prefix DIR    # into DIR/lib/vst3 and DIR/lib/lv2
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
prefix=""

while [ $# -gt 0 ]; do
    case "$1" in
        --prefix) prefix=${2:?--prefix needs a folder}; shift 2 ;;
        --prefix=*) prefix=${1#--prefix=}; shift ;;
        *) echo "usage: $0 [--prefix DIR]" >&2; exit 2 ;;
    esac
done

"$root/scripts/install-deps.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELVRA_BUILD_TESTS=OFF -DKELVRA_BUILD_BENCHMARKS=OFF
cmake --build "$build" --target Quorrenfeld_All Tessarine_All --parallel "$(nproc)"

if [ -n "$prefix" ]; then
    vst3_dir="$prefix/lib/vst3"
    lv2_dir="$prefix/lib/lv2"
else
    vst3_dir="$HOME/.vst3"
    lv2_dir="$HOME/.lv2"
fi

mkdir -p "$vst3_dir" "$lv2_dir"

for plugin in equalizer/Quorrenfeld deesser/Tessarine; do
    name=$(basename "$plugin")
    artefacts="$build/${plugin}_artefacts/Release"

    rm -rf "${vst3_dir:?}/$name.vst3" "${lv2_dir:?}/$name.lv2"
    cp -R "$artefacts/VST3/$name.vst3" "$vst3_dir/"
    cp -R "$artefacts/LV2/$name.lv2" "$lv2_dir/"

    echo "Installed $name: $vst3_dir/$name.vst3, $lv2_dir/$name.lv2 (standalone app: $artefacts/Standalone/$name)"
done
