#!/usr/bin/env bash
# The Krakle LV2 plug-ins timed three ways, in one run:
# - lv2bench on both plug-ins (constant inputs: lv2bench's own buffers and the
#   controls' defaults) beside krakle_bench's floor loop and its constant case
#   through the ZT module: median nanoseconds per sample of REPETITIONS runs
#   (default 7) at blocks of 256, 1024 and 4096, and each over the floor;
# - many instances of each plug-in round-robin (krakle_lv2_instances, the
#   cases of krakle_instances), each case beside a floor loop of as many;
#   then krakle_instances itself (Module.ztp, the same inputs) and the
#   per-sample plug-in over the DLL, each through its ratio to its floor,
#   with the goal of 1.1x with every input changing (bench/PerSampleReport.py);
# - the DAW plug-ins (LV2 and CLAP Krakle and Krakle Stereo, and the VST3
#   Krakle, limited, at 0 dB) beside
#   Module.ztp, 1 and 256 instances at blocks of 64 and 1024
#   (krakle_daw_instances, its table by bench/DawReport.py): each one's cost
#   over the DLL's, and the goal of 1.2x.
#
#   scripts/bench-lv2.sh [--smoke]
#
# --smoke: two repetitions on short runs and few instances (what CI runs).
# Uses the native build ($KRAKLE_BUILD_ROOT/native, default build/native).
# Exits 0 when goals are missed: it reports; non-zero when a program fails,
# or a figure is not a number or missing (bench/Figures.py).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${KRAKLE_BUILD_ROOT:-build}/native"
repetitions="${REPETITIONS:-7}"
frames=4800000
min_time=0.1
many=(--repetitions="$repetitions")
daw=(--repetitions=9)

case "${1:-}" in
--smoke) repetitions=2; frames=48000; min_time=0.001
    many=(--repetitions=1 --min-time=0.0005 --instances=1,4 --blocks=64)
    daw=(--repetitions=1 --min-time=0.0005 --instances=1,4 --blocks=64) ;;
"") ;;
*) echo "usage: $0 [--smoke]" >&2; exit 2 ;;
esac
cmake --preset native -B "$build" >/dev/null
cmake --build "$build" -j 8 --target krakle_lv2 krakle_bench krakle_instances krakle_lv2_instances \
    krakle_daw_instances >/dev/null
export LV2_PATH="$PWD/$build/lv2:/usr/lib/lv2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every lv2bench run's line into one file, krakle_bench's medians as JSON;
# bench/Lv2Report.py reads both and prints the table.
for block in 256 1024 4096; do
    for plugin in krakle krakle-controls; do
        for _ in $(seq "$repetitions"); do
            lv2bench -b "$block" -n "$frames" -f "urn:krakle:lv2:$plugin" | tail -1 >>"$work/lv2bench.txt"
        done
    done
done
"$build/bench/krakle_bench" --benchmark_filter='^(floor|dll/constant)/(256|1024|4096)$' \
    --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_min_time="$min_time" --benchmark_format=json >"$work/routine.json" 2>/dev/null
python3 bench/Lv2Report.py "$work/lv2bench.txt" "$work/routine.json"

so="$build/lv2/krakle.lv2/krakle.so"
for plugin in krakle krakle-controls; do
    echo
    "$build/bench/krakle_lv2_instances" --plugin="$so" --uri="urn:krakle:lv2:$plugin" "${many[@]}" >"$work/$plugin.tsv"
    python3 bench/InstancesReport.py --title "LV2 $plugin: many instances round-robin, median ns per sample" \
        "$work/$plugin.tsv"
done
echo
"$build/bench/krakle_instances" "${many[@]}" >"$work/dll.tsv"
python3 bench/PerSampleReport.py --title "the per-sample LV2 plug-in beside Module.ztp, the same inputs" \
    "$work/dll.tsv" "$work/krakle.tsv"

echo
echo "DAW plug-ins beside the DLL (Module.ztp), median ns per sample and the ratio to the DLL"
"$build/bench/krakle_daw_instances" --dll="$build/Module.ztp" --lv2="$so" --clap="$build/clap/krakle.clap" \
    --clap-stereo="$build/clap/krakle-stereo.clap" --vst3="$build/vst3/krakle.vst3" \
    "${daw[@]}" >"$work/daw.txt"
python3 bench/DawReport.py "$work/daw.txt"

