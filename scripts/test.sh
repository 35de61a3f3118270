#!/usr/bin/env bash
# Builds everything (plug-ins, tests, benchmarks) and runs the tests.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/test"
jobs=$(nproc)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$jobs"

run=(ctest --test-dir "$build" --output-on-failure --parallel "$jobs")

# Editors and hosted windows need an X display; give them a virtual one.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    run=(xvfb-run -a "${run[@]}")
fi

"${run[@]}"

# The plug-in validator on the bundles just built.
"$root/scripts/validate.sh" "$build"
