#!/usr/bin/env bash
# Builds the libFuzzer target (clang, the fuzz preset) and fuzzes the entry
# points for a bounded time, starting from the seed corpus in fuzz/corpus.
# New inputs go to a scratch corpus, not into the repository. A finding
# fails the run and leaves its input in $root/fuzz/artifacts: add it to
# fuzz/regressions/, where the tests replay it. About 90 s on 2 cores
# (FUZZ_SECONDS, default 60, is the fuzzing time).
set -euo pipefail
cd "$(dirname "$0")/.."
root="${KRAKLE_BUILD_ROOT:-build}"
seconds="${FUZZ_SECONDS:-60}"
build="$root/fuzz"

echo "== fuzz: configure, build"
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target krakle_fuzz_host_actions

work="$build/fuzz-run"
rm -rf "$work"
mkdir -p "$work/corpus" "$build/artifacts"
echo "== fuzz: ${seconds}s from fuzz/corpus"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
"$build/fuzz/krakle_fuzz_host_actions" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$build/artifacts/" \
    "$work/corpus" fuzz/corpus >"$work/log.txt" 2>&1 || status=$?
tail -n 8 "$work/log.txt"
if [ "$status" -ne 0 ]; then
    echo "== fuzz: finding (exit $status); input in $build/artifacts/, log in $work/log.txt"
    grep -m 40 -E "ERROR|fuzz:|SUMMARY|#[0-9]+ " "$work/log.txt" || true
    exit 1
fi
echo "== fuzz: no finding"
