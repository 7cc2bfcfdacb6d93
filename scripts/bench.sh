#!/usr/bin/env bash
# Builds and runs the noise benchmarks and prints, from one run, median
# nanoseconds per sample of the shipped Module.ztp loaded through its exports
# (dll) and of the same code linked in, their ratios to the floor loop of the
# same run, and the goals, each marked met or MISSED.
#
#   scripts/bench.sh [--repetitions N] [--win32 | --no-win32] [--linux32]
#
# native: Google Benchmark (krakle_bench), N repetitions (default 9)
#         interleaved at random, medians;
# win32:  the plain timing program (krakle_timing.exe) under wine, the same
#         runs, repetitions interleaved at random, medians (skip: --no-win32);
# --linux32: also the plain timing program for linux32.
# Build folders: $KRAKLE_BUILD_ROOT/bench-native, bench-win32, bench-linux32
# (default build/). Exits 0 when goals are missed: it reports, it is not a
# test; it fails only when a build or a benchmark program fails.
set -euo pipefail

repetitions=9
win32=1
linux32=0
while [ $# -gt 0 ]; do
    case "$1" in
    --repetitions) repetitions=$2; shift 2 ;;
    --win32) win32=1; shift ;;
    --no-win32) win32=0; shift ;;
    --linux32) linux32=1; shift ;;
    *) echo "usage: $0 [--repetitions N] [--win32 | --no-win32] [--linux32]" >&2; exit 2 ;;
    esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
builds=${KRAKLE_BUILD_ROOT:-$root/build}
case "$builds" in /*) ;; *) builds=$root/$builds ;; esac
report=$root/bench/BenchReport.py
cd "$root"

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-krakle}"

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

configure_and_build() {  # preset, build dir, target
    cmake --preset "$1" -B "$2" -DKRAKLE_BENCH=ON >/dev/null
    cmake --build "$2" -j8 --target "$3" >/dev/null
}

cpu=$(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | sed 's/.*: //' || true)
echo "machine: ${cpu:-unknown}, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)"
echo

configure_and_build native "$builds/bench-native" krakle_bench
"$builds/bench-native/bench/krakle_bench" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true --benchmark_min_time=0.1 \
    --benchmark_enable_random_interleaving=true \
    --benchmark_out="$results/native.json" --benchmark_out_format=json >/dev/null
python3 "$report" --target native --json "$results/native.json" \
    --title "native x86-64: Google Benchmark, $repetitions repetitions interleaved at random, median ns per sample" |
    tee "$results/native.report"

if [ "$win32" = 1 ]; then
    echo
    configure_and_build win32 "$builds/bench-win32" krakle_timing
    wine "$builds/bench-win32/bench/krakle_timing.exe" --repetitions="$repetitions" >"$results/win32.tsv"
    python3 "$report" --target 32bit --tsv "$results/win32.tsv" \
        --title "win32 (i686, mingw-w64) Module.ztp under wine: timing program, $repetitions repetitions interleaved at random, median ns per sample" |
        tee "$results/win32.report"
fi

if [ "$linux32" = 1 ]; then
    echo
    configure_and_build linux32 "$builds/bench-linux32" krakle_timing
    "$builds/bench-linux32/bench/krakle_timing" --repetitions="$repetitions" >"$results/linux32.tsv"
    python3 "$report" --target 32bit --tsv "$results/linux32.tsv" \
        --title "linux32 (i686): timing program, $repetitions repetitions interleaved at random, median ns per sample (the win32 goals)" |
        tee "$results/linux32.report"
fi

echo
echo "== summary (dll figures)"
for target in native win32 linux32; do
    [ -f "$results/$target.report" ] && echo "$target: $(grep '^goals met' "$results/$target.report")"
done
exit 0
