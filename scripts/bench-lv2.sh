#!/usr/bin/env bash
# The Krakle LV2 plug-ins timed three ways, in one run:
# - lv2bench on both plug-ins (constant inputs: lv2bench's own buffers and the
#   controls' defaults) beside krakle_bench's floor loop and its constant case
#   through the ZT module: median nanoseconds per sample of REPETITIONS runs
#   (default 7) at blocks of 256, 1024 and 4096, and each over the floor;
# - many instances of each plug-in round-robin (krakle_lv2_instances, the
#   cases of krakle_instances), each case beside a floor loop of as many;
# - the DAW plug-ins (LV2 and CLAP Krakle, limited, at 0 dB) beside
#   Module.ztp, 1 and 256 instances at blocks of 64 and 1024
#   (krakle_daw_instances): each one's cost over the DLL's.
#
#   scripts/bench-lv2.sh [--smoke]
#
# --smoke: two repetitions on short runs and few instances, and a check that
# every figure printed is a number (what CI runs). Uses the native build
# ($KRAKLE_BUILD_ROOT/native, default build/native). Exits 0 when goals are
# missed: it reports; non-zero when a program fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${KRAKLE_BUILD_ROOT:-build}/native"
repetitions="${REPETITIONS:-7}"
frames=4800000
min_time=0.1
many=(--repetitions="$repetitions")
daw=(--repetitions=9)
smoke=0
case "${1:-}" in
--smoke) smoke=1; repetitions=2; frames=48000; min_time=0.001
    many=(--repetitions=1 --min-time=0.0005 --instances=1,4 --blocks=64)
    daw=(--repetitions=1 --min-time=0.0005 --instances=1,4 --blocks=64) ;;
"") ;;
*) echo "usage: $0 [--smoke]" >&2; exit 2 ;;
esac
cmake --preset native -B "$build" >/dev/null
cmake --build "$build" -j 8 --target krakle_lv2 krakle_bench krakle_lv2_instances krakle_daw_instances >/dev/null
export LV2_PATH="$PWD/$build/lv2:/usr/lib/lv2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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
# krakle_bench's CSV: the run's name first, its ns_per_sample counter (in
# seconds) last.
"$build/bench/krakle_bench" --benchmark_filter='^(floor|dll/constant)/(256|1024|4096)$' \
    --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_min_time="$min_time" --benchmark_format=csv 2>/dev/null | grep '_median"' >"$work/routine.csv"
while IFS=, read -r name rest; do
    name=${name//\"/}
    name=${name%_median}
    block=${name##*/}
    value=$(awk -v v="${rest##*,}" 'BEGIN { print v * 1e9 }')
    case "$name" in
    floor/*) ns[floor/$block]=$value ;;
    dll/constant/*) ns[routine/$block]=$value ;;
    esac
done <"$work/routine.csv"
for block in 256 1024 4096; do
    for key in floor routine; do
        if [ -z "${ns[$key/$block]:-}" ]; then
            echo "bench-lv2.sh: krakle_bench gave no $key figure for block $block (its runs renamed?)" >&2
            exit 1
        fi
    done
done

{
    echo "| block | floor ns | routine (constant) ns | lv2 per-sample ns | lv2 controls ns | routine / floor | per-sample / floor | controls / floor |"
    echo "|---:|---:|---:|---:|---:|---:|---:|---:|"
    for block in 256 1024 4096; do
        awk -v b="$block" -v f="${ns[floor/$block]}" -v r="${ns[routine/$block]}" \
            -v p="${ns[krakle/$block]}" -v c="${ns[krakle-controls/$block]}" 'BEGIN {
            printf "| %d | %.2f | %.2f | %.2f | %.2f | %.2fx | %.2fx | %.2fx |\n", b, f, r, p, c, r / f, p / f, c / f }'
    done
} | tee "$work/lv2bench.report"

so="$build/lv2/krakle.lv2/krakle.so"
for plugin in krakle krakle-controls; do
    echo
    "$build/bench/krakle_lv2_instances" --plugin="$so" --uri="urn:krakle:lv2:$plugin" "${many[@]}" >"$work/$plugin.tsv"
    python3 bench/InstancesReport.py --title "LV2 $plugin: many instances round-robin, median ns per sample" \
        "$work/$plugin.tsv" | tee "$work/$plugin.report"
done

echo
echo "DAW plug-ins beside the DLL (Module.ztp), median ns per sample and the ratio to the DLL"
"$build/bench/krakle_daw_instances" --dll="$build/Module.ztp" --lv2="$so" --clap="$build/clap/krakle.clap" \
    "${daw[@]}" | tee "$work/daw.report"

if [ "$smoke" = 1 ]; then
    python3 bench/CheckFigures.py --rows '^\| [0-9]' --count 2 --fields 7 "$work/daw.report"
    python3 bench/CheckFigures.py --rows '^\| [0-9]' --count 3 --fields 8 "$work/lv2bench.report"
    python3 bench/CheckFigures.py --rows '^ *[0-9]+ +[0-9]+ ' --count 2 --fields 15 "$work/krakle.report"
    python3 bench/CheckFigures.py --rows '^ *[0-9]+ +[0-9]+ ' --count 2 --fields 9 "$work/krakle-controls.report"
fi
