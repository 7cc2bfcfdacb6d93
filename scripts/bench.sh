#!/usr/bin/env bash
# Builds and runs the noise benchmarks and prints median nanoseconds per
# sample and the ratios against the floor and naive loops.
#
#   scripts/bench.sh [--repetitions N] [--win32] [--linux32]
#
# native: Google Benchmark (krakle_bench) with N repetitions (default 9) and
#         median aggregates, from one run;
# --win32: also the plain timing program for win32 under wine;
# --linux32: also the plain timing program for linux32.
# Build directories: build/bench, build/bench-win32, build/bench-linux32
# (BENCH_BUILD_ROOT overrides build/).
set -euo pipefail

repetitions=9
win32=0
linux32=0
while [ $# -gt 0 ]; do
    case "$1" in
    --repetitions) repetitions=$2; shift 2 ;;
    --win32) win32=1; shift ;;
    --linux32) linux32=1; shift ;;
    *) echo "usage: $0 [--repetitions N] [--win32] [--linux32]" >&2; exit 2 ;;
    esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
builds=${BENCH_BUILD_ROOT:-$root/build}
cd "$root"

configure_and_build() {  # preset, build dir, target
    cmake --preset "$1" -B "$2" -DKRAKLE_BENCH=ON >/dev/null
    cmake --build "$2" -j8 --target "$3" >/dev/null
}

echo "== native (x86-64), Google Benchmark, $repetitions repetitions, medians"
configure_and_build native "$builds/bench" krakle_bench
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$builds/bench/bench/krakle_bench" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 \
    --benchmark_enable_random_interleaving=true \
    --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'EOF'
import json, sys

runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {}
for run in runs:
    if run.get("aggregate_name") == "median":
        median[run["run_name"]] = run["ns_per_sample"] * 1e9

print(f"{'inputs':<13} {'block':>5} {'process':>9} {'naive':>9} {'floor':>9} {'/floor':>8} {'naive/':>8}")
for kind in ("constant", "gain_varying", "all_varying", "held_steps"):
    for size in (16, 256, 1024, 4096):
        process = median[f"ProcessNoise/{kind}/{size}"]
        naive = median[f"NaiveLoop/{kind}/{size}"]
        floor = median[f"FloorLoop/{size}"]
        print(f"{kind:<13} {size:>5} {process:>9.2f} {naive:>9.2f} {floor:>9.2f} "
              f"{process / floor:>7.2f}x {naive / process:>7.1f}x")
EOF

if [ "$win32" = 1 ]; then
    echo
    echo "== win32 (i686, mingw-w64) under wine, plain timing program"
    configure_and_build win32 "$builds/bench-win32" krakle_timing
    WINEDEBUG=-all wine "$builds/bench-win32/bench/krakle_timing.exe" "$repetitions"
fi

if [ "$linux32" = 1 ]; then
    echo
    echo "== linux32 (i686), plain timing program"
    configure_and_build linux32 "$builds/bench-linux32" krakle_timing
    "$builds/bench-linux32/bench/krakle_timing" "$repetitions"
fi
