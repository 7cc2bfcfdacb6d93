#!/usr/bin/env bash
# Many krakle~ against as many noise~ in Pd, run with pd -batch (no audio,
# as fast as it computes): for each instance count a patch of N krakle~ each
# holding its own setting (creation arguments Gain 0.5 to 1, Range 1, Sparse
# 0.4), one of N krakle~ whose three inlets each take a signal that changes
# on every sample (from one phasor~: the gain, range and sparse ramps that
# krakle_instances gives Module.ztp in its all_varying case), one of N
# noise~, and one with none of them (Pd's own cost); every patch runs the
# same phasor~ and ramps.
# Each patch times, with realtime, a stretch of logical time after a warm-up
# (bench/pd/timed-stretch.pd), and bench/PdReport.py prints ns per sample per
# object over the empty patch, the ratio to the single object and to noise~
# in the same round. Rounds alternate the patches; medians of REPETITIONS
# rounds (default 7). Then Module.ztp on the same inputs at Pd's block of 64
# (krakle_instances, all_varying and held, as many instances), and krakle~
# over it, with the goal of 1.1x with every inlet changing.
#
#   scripts/bench-pd.sh [--smoke] [--repetitions N] [--instances 1,16,...]
#
# --smoke: 2 rounds, 1 and 4 objects, a short stretch (what CI runs). Uses
# the native build ($KRAKLE_BUILD_ROOT/native, default build/native). Exits 0
# when goals are missed: it reports; non-zero when Pd or the build fails, or
# a figure is not a number or missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${KRAKLE_BUILD_ROOT:-build}/native"
repetitions="${REPETITIONS:-7}"
instances="1,16,64,128,256"
samples=$((256 * 44100 * 8))  # object-samples per timed stretch
while [ $# -gt 0 ]; do
    case "$1" in
    --smoke) repetitions=2; instances="1,4"; samples=$((4 * 44100)); shift ;;
    --repetitions) repetitions=$2; shift 2 ;;
    --instances) instances=$2; shift 2 ;;
    *) echo "usage: $0 [--smoke] [--repetitions N] [--instances 1,16,...]" >&2; exit 2 ;;
    esac
done
command -v pd >/dev/null || { echo "bench-pd.sh: pd not found (scripts/setup.sh installs puredata-core)" >&2; exit 1; }
cmake --preset native -B "$build" >/dev/null
cmake --build "$build" -j 8 --target krakle_pd krakle_instances >/dev/null
external="$PWD/$build/pd"
[ -f "$external/krakle~.pd_linux" ] || { echo "bench-pd.sh: $external/krakle~.pd_linux was not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# patch FILE KIND N MS: a patch of N objects of KIND (empty, held, varying or
# noise) beside bench/pd/timed-stretch.pd, object 0, which times MS ms of
# logical time and feeds the varying objects' inlets.
patch() {
    local file=$1 kind=$2 n=$3 ms=$4 i
    {
        echo "#N canvas 0 0 600 400 12;"
        echo "#X obj 10 10 timed-stretch $ms;"
        for ((i = 0; i < n; i++)); do
            case "$kind" in
            empty) ;;
            held) echo "#X obj 10 $((40 + i)) krakle~ $(awk -v i="$i" -v n="$n" 'BEGIN { printf "%.6f", (n > 1) ? 0.5 + 0.5 * i / (n - 1) : 0.5 }') 1 0.4 1;" ;;
            varying) echo "#X obj 10 $((40 + i)) krakle~ 0.5 1 0.4 1;" ;;
            noise) echo "#X obj 10 $((40 + i)) noise~;" ;;
            esac
        done
        if [ "$kind" = varying ]; then
            for ((i = 1; i <= n; i++)); do
                echo "#X connect 0 0 $i 0;"
                echo "#X connect 0 1 $i 1;"
                echo "#X connect 0 2 $i 2;"
            done
        fi
    } >"$file"
}

# The real time, in ms, the patch took for its stretch.
elapsed() {
    local out
    out=$(pd -batch -noprefs -nosound -r 44100 -path "$external" -path "$PWD/bench/pd" -open "$1" 2>&1) || {
        echo "bench-pd.sh: pd failed on $1: $out" >&2
        exit 1
    }
    if grep -qi "couldn't create" <<<"$out"; then
        echo "bench-pd.sh: $1: $out" >&2
        exit 1
    fi
    sed -n 's/^elapsed: //p' <<<"$out" | tail -1
}

IFS=, read -r -a counts <<<"$instances"
kinds=(empty held varying noise)
timings=$work/timings.tsv
for n in "${counts[@]}"; do
    stretch=$((samples * 10 / (n * 441)))  # logical ms: $samples object-samples at 44.1 kHz
    echo "stretch/$n	$stretch" >>"$timings"
    for kind in "${kinds[@]}"; do patch "$work/$kind-$n.pd" "$kind" "$n" "$stretch"; done
done
# Round after round, every patch of every count, their order alternating.
for ((r = 0; r < repetitions; r++)); do
    for n in "${counts[@]}"; do
        if ((r % 2)); then order=("${kinds[@]}"); else order=(noise varying held empty); fi
        for kind in "${order[@]}"; do echo "$kind/$n	$(elapsed "$work/$kind-$n.pd")" >>"$timings"; done
    done
done
python3 bench/PdReport.py --rate 44100 "$timings" \
    --title "Pd $(pd -version 2>&1 | head -1 | cut -d' ' -f1), pd -batch, $repetitions rounds, median ns per sample per object over an empty patch"
# Module.ztp on the same inputs, Pd's block, as many instances.
if [ "$repetitions" -le 2 ]; then dll_time=0.001; else dll_time=0.05; fi
"$build/bench/krakle_instances" --repetitions="$repetitions" --min-time="$dll_time" --instances="$instances" \
    --blocks=64 --cases=held,all_varying >"$work/dll.tsv"
echo
python3 bench/PdReport.py --rate 44100 "$timings" --dll "$work/dll.tsv" \
    --title "krakle~ beside Module.ztp (krakle_instances, block 64) on the same inputs, median ns per sample"
