#!/usr/bin/env bash
# The native tests under AddressSanitizer + UndefinedBehaviorSanitizer and
# under ThreadSanitizer; both include ztvalidate on Module.ztp, whose thread
# check must be clean under ThreadSanitizer. Any finding stops the run and
# fails it. Build folders: $KRAKLE_BUILD_ROOT/<preset> (default build/).
# About 4 minutes on 2 cores.
set -euo pipefail
cd "$(dirname "$0")/.."
root="${KRAKLE_BUILD_ROOT:-build}"
jobs="$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

for preset in native-asan native-tsan; do
    echo "== $preset: configure, build, test"
    cmake --preset "$preset" -B "$root/$preset" >/dev/null
    cmake --build "$root/$preset" -j "$jobs"
    ctest --test-dir "$root/$preset" -j "$jobs" --output-on-failure --timeout 600
done
echo "== sanitizers: every test clean"
