#!/usr/bin/env bash
# Builds the whole tree, JUCE's modules and the plug-ins included, with a
# sanitizer and runs every test against it (host tests load the instrumented
# bundles). A report fails the run.
#
#   scripts/sanitize.sh            # ThreadSanitizer, in build/tsan
#   scripts/sanitize.sh address    # AddressSanitizer and UndefinedBehaviorSanitizer, in build/asan
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-thread}
jobs=$(nproc)

# At -O2 the undefined-behaviour checks make JUCE's largest module take ten
# minutes to compile; -O1 takes four and still runs the tests quickly.
case "$kind" in
    thread)  sanitizers=thread;            build="$root/build/tsan"; flags="-O2 -g -DNDEBUG" ;;
    address) sanitizers=address,undefined; build="$root/build/asan"; flags="-O1 -g -DNDEBUG" ;;
    *) echo "usage: $0 [thread|address]" >&2; exit 2 ;;
esac

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" \
      -DKELVRA_SANITIZER="$sanitizers" -DKELVRA_BUILD_BENCHMARKS=OFF
cmake --build "$build" --parallel "$jobs"

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
export ASAN_OPTIONS="detect_leaks=1 ${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp ${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 ${UBSAN_OPTIONS:-}"

run=(ctest --test-dir "$build" --output-on-failure --parallel "$jobs")

if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    run=(xvfb-run -a "${run[@]}")
fi

"${run[@]}"
