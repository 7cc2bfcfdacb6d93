#!/usr/bin/env bash
# lv2bench on both Krakle LV2 plug-ins (constant inputs: lv2bench's own
# buffers and the controls' defaults) beside krakle_bench's floor loop and
# constant case, in one run: median nanoseconds per sample of REPETITIONS
# runs (default 7) at blocks of 256, 1024 and 4096, and each over the floor.
# Uses the native build ($KRAKLE_BUILD_ROOT/native, default build/native).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${KRAKLE_BUILD_ROOT:-build}/native"
repetitions="${REPETITIONS:-7}"
frames=4800000
cmake --preset native -B "$build" >/dev/null
cmake --build "$build" -j 8 --target krakle_lv2 krakle_bench >/dev/null
export LV2_PATH="$PWD/$build/lv2:/usr/lib/lv2"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A ns
for block in 256 1024 4096; do
    for plugin in krakle krakle-controls; do
        ns[$plugin/$block]=$(for _ in $(seq "$repetitions"); do
            lv2bench -b "$block" -n "$frames" -f "urn:krakle:lv2:$plugin" | tail -1 |
                awk -v n="$frames" '{ print $3 / n * 1e9 }'
        done | median)
    done
done
while IFS=, read -r name _ _ cpu _; do
    name=${name//\"/}
    block=${name##*/}
    block=${block%_median}
    case "$name" in
    FloorLoop/*) ns[floor/$block]=$(awk -v t="$cpu" -v b="$block" 'BEGIN { print t / b }') ;;
    ProcessNoise/constant/*) ns[routine/$block]=$(awk -v t="$cpu" -v b="$block" 'BEGIN { print t / b }') ;;
    esac
done < <("$build/bench/krakle_bench" --benchmark_filter='^(FloorLoop|ProcessNoise/constant)/(256|1024|4096)$' \
    --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null | grep '_median"')

echo "| block | floor ns | routine (constant) ns | lv2 per-sample ns | lv2 controls ns | routine / floor | per-sample / floor | controls / floor |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|"
for block in 256 1024 4096; do
    awk -v b="$block" -v f="${ns[floor/$block]}" -v r="${ns[routine/$block]}" \
        -v p="${ns[krakle/$block]}" -v c="${ns[krakle-controls/$block]}" 'BEGIN {
        printf "| %d | %.2f | %.2f | %.2f | %.2f | %.2fx | %.2fx | %.2fx |\n", b, f, r, p, c, r / f, p / f, c / f }'
done
