#!/usr/bin/env bash
# Many krakle~ against as many noise~ in Pd, run with pd -batch (no audio,
# as fast as it computes): for each instance count a patch of N krakle~ each
# holding its own setting (creation arguments Gain 0.5 to 1, Range 1, Sparse
# 0.4), one of N krakle~ whose three inlets all take a signal that changes on
# every sample (one phasor~ fanned out), one of N noise~, and one with none
# of them (Pd's own cost); every patch runs the same phasor~.
# Each patch times, with realtime, a stretch of logical time after a warm-up,
# and the script prints ns per sample per object over the empty patch, the
# ratio to the single object and to noise~ in the same round. Rounds
# alternate the patches; medians of REPETITIONS rounds (default 7).
#
#   scripts/bench-pd.sh [--smoke] [--repetitions N] [--instances 1,16,...]
#
# --smoke: 2 rounds, 1 and 4 objects, a short stretch, and a check that every
# figure printed is a number (what CI runs). Uses the native build
# ($KRAKLE_BUILD_ROOT/native, default build/native). Exits 0 when goals are
# missed: it reports; non-zero when Pd or the build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${KRAKLE_BUILD_ROOT:-build}/native"
repetitions="${REPETITIONS:-7}"
instances="1,16,64,128,256"
samples=$((256 * 44100 * 8))  # object-samples per timed stretch
smoke=0
while [ $# -gt 0 ]; do
    case "$1" in
    --smoke) smoke=1; repetitions=2; instances="1,4"; samples=$((4 * 44100)); shift ;;
    --repetitions) repetitions=$2; shift 2 ;;
    --instances) instances=$2; shift 2 ;;
    *) echo "usage: $0 [--smoke] [--repetitions N] [--instances 1,16,...]" >&2; exit 2 ;;
    esac
done
command -v pd >/dev/null || { echo "bench-pd.sh: pd not found (scripts/setup.sh installs puredata-core)" >&2; exit 1; }
cmake --preset native -B "$build" >/dev/null
cmake --build "$build" -j 8 --target krakle_pd >/dev/null
external="$PWD/$build/pd"
[ -f "$external/krakle~.pd_linux" ] || { echo "bench-pd.sh: $external/krakle~.pd_linux was not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# patch FILE KIND N MS: KIND empty, held, varying or noise.
patch() {
    local file=$1 kind=$2 n=$3 ms=$4 i
    {
        echo "#N canvas 0 0 600 400 12;"
        echo "#X obj 10 10 loadbang;"                 # 0
        echo "#X obj 10 40 t b b;"                    # 1
        echo "#X msg 200 40 \\; pd dsp 1;"            # 2
        echo "#X obj 10 70 delay 1000;"               # 3  warm-up, logical ms
        echo "#X obj 10 100 t b b;"                   # 4
        echo "#X obj 10 130 delay $ms;"               # 5  the timed stretch
        echo "#X obj 10 160 t b b;"                   # 6
        echo "#X obj 200 160 realtime;"               # 7
        echo "#X obj 200 190 print elapsed;"          # 8
        echo "#X msg 10 190 \\; pd quit;"             # 9
        echo "#X obj 300 10 phasor~ 3;"               # 10
        echo "#X obj 300 40 *~ 0.5;"                  # 11
        echo "#X obj 300 70 +~ 0.5;"                  # 12
        for ((i = 0; i < n; i++)); do
            case "$kind" in
            empty) ;;
            held) echo "#X obj 10 $((230 + i)) krakle~ $(awk -v i=$i -v n=$n 'BEGIN { printf "%.6f", (n > 1) ? 0.5 + 0.5 * i / (n - 1) : 0.5 }') 1 0.4 1;" ;;
            varying) echo "#X obj 10 $((230 + i)) krakle~ 0.5 1 0.4 1;" ;;
            noise) echo "#X obj 10 $((230 + i)) noise~;" ;;
            esac
        done
        echo "#X connect 0 0 1 0;"
        echo "#X connect 1 1 2 0;"
        echo "#X connect 1 0 3 0;"
        echo "#X connect 3 0 4 0;"
        echo "#X connect 4 1 7 0;"
        echo "#X connect 4 0 5 0;"
        echo "#X connect 5 0 6 0;"
        echo "#X connect 6 1 7 1;"
        echo "#X connect 6 0 9 0;"
        echo "#X connect 7 0 8 0;"
        echo "#X connect 10 0 11 0;"
        echo "#X connect 11 0 12 0;"
        if [ "$kind" = varying ]; then
            for ((i = 0; i < n; i++)); do
                echo "#X connect 12 0 $((13 + i)) 0;"
                echo "#X connect 12 0 $((13 + i)) 1;"
                echo "#X connect 12 0 $((13 + i)) 2;"
            done
        fi
    } >"$file"
}

# Milliseconds of real time the patch took for its stretch.
elapsed() {
    local out
    out=$(pd -batch -noprefs -nosound -r 44100 -path "$external" -open "$1" 2>&1) || {
        echo "bench-pd.sh: pd failed on $1: $out" >&2
        exit 1
    }
    if grep -qi "couldn't create" <<<"$out"; then
        echo "bench-pd.sh: $1: $out" >&2
        exit 1
    fi
    awk '/^elapsed: / { print $2 }' <<<"$out" | tail -1
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

IFS=, read -r -a counts <<<"$instances"
kinds=(empty held varying noise)
declare -A ms
for n in "${counts[@]}"; do
    stretch=$(awk -v s="$samples" -v n="$n" 'BEGIN { printf "%d", s / n / 44.1 }')
    ms[$n]=$stretch
    for kind in "${kinds[@]}"; do patch "$work/$kind-$n.pd" "$kind" "$n" "$stretch"; done
done

# Per round and count: ns per object-sample of each kind over the empty patch.
declare -A figures
for ((r = 0; r < repetitions; r++)); do
    for n in "${counts[@]}"; do
        declare -A t=()
        # Alternate the order of the patches from round to round.
        if ((r % 2)); then order=("${kinds[@]}"); else order=(noise varying held empty); fi
        for kind in "${order[@]}"; do t[$kind]=$(elapsed "$work/$kind-$n.pd"); done
        per_sample=$(awk -v m="${ms[$n]}" -v n="$n" 'BEGIN { printf "%.17g", m / 1000 * 44100 * n / 1e6 }')
        for kind in held varying noise; do
            base=${t[empty]}
            figures[$kind/$n]+="$(awk -v a="${t[$kind]}" -v b="$base" -v s="$per_sample" 'BEGIN { printf "%.4f", (a - b) / s }') "
        done
        figures[ratio_held/$n]+="$(awk -v a="${t[held]}" -v c="${t[noise]}" -v b="${t[empty]}" 'BEGIN { printf "%.4f", (a - b) / (c - b) }') "
        figures[ratio_varying/$n]+="$(awk -v a="${t[varying]}" -v c="${t[noise]}" -v b="${t[empty]}" 'BEGIN { printf "%.4f", (a - b) / (c - b) }') "
        unset t
    done
done

med() { tr ' ' '\n' <<<"${figures[$1]}" | grep . | median; }
report=$work/report
{
    echo "== Pd $(pd -version 2>&1 | head -1 | cut -d' ' -f1), pd -batch, $repetitions rounds, median ns per sample per object over an empty patch"
    echo "| objects | krakle~ held ns | x1 | /noise~ | krakle~ all inlets varying ns | x1 | /noise~ | noise~ ns |"
    echo "|---:|---:|---:|---:|---:|---:|---:|---:|"
    held1=$(med held/"${counts[0]}")
    varying1=$(med varying/"${counts[0]}")
    for n in "${counts[@]}"; do
        awk -v n="$n" -v h="$(med held/"$n")" -v v="$(med varying/"$n")" -v z="$(med noise/"$n")" \
            -v rh="$(med ratio_held/"$n")" -v rv="$(med ratio_varying/"$n")" -v h1="$held1" -v v1="$varying1" 'BEGIN {
            printf "| %d | %.2f | %.2fx | %.2fx | %.2f | %.2fx | %.2fx | %.2f |\n", n, h, h / h1, rh, v, v / v1, rv, z }'
    done
} | tee "$report"

if [ "$smoke" = 1 ]; then
    python3 bench/CheckFigures.py --rows '^\| [0-9]' --count "${#counts[@]}" --fields 8 "$report"
fi
