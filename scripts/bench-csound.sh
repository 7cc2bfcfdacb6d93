#!/usr/bin/env bash
# Krakle's opcode against Csound's own generators, in one csound run (no
# audio, as fast as it computes, ksmps 64 for all): for 1 and 256 voices,
# sections of krakle with held inputs (i-rate Gain 0.5, Range 0.5, Sparse
# 0.4) and with a-rate inputs that change on every sample (three phasor
# ramps), `rand` and `random` (Csound's uniform white noise), `cauchy` (its
# plain Cauchy draws) and a truncated Cauchy by expression (`unirand`
# through `tan`), held and with the same changing inputs; and two floors, an
# instrument whose signal is zeros (Csound's own cost of a voice) and one
# that computes the ramps alone. A marker instrument reads rtclock between
# sections; rounds alternate the sections, and bench/EngineReport.py prints
# the median ns per voice-sample of each over its floor (the ramps' for the
# varying kinds) and Krakle's ratios to the others in that run.
#
# Every kind writes its signal into an a-rate variable of its voice and no
# further: none goes to `out`, the floors neither. Csound's output stage
# checks every output sample's amplitude with branches that follow the
# signal, so a sum of noise costs it about 4 ns a sample more than the
# floor's zeros; at 1 voice that would land on every generator alike, and
# is no generator's cost.
#
# Beside it, in the same run, krakle_library_instances times the noise
# library alone (krakle_dsp, linked, no engine and no wrapper) with held
# inputs in blocks of 64, 1 and 256 instances, beside its floor loop: the
# least Krakle's held figure could come to in the engine.
#
#   scripts/bench-csound.sh [--smoke] [--rounds N]
#
# --smoke: 1 round of short sections (what CI runs). Uses the native build
# ($KRAKLE_BUILD_ROOT/native, default build/native). Exits 0 when goals are
# missed (it reports them); non-zero when csound or the build fails, or a
# figure is not a number or missing (bench/Figures.py).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${KRAKLE_BUILD_ROOT:-build}/native"
rounds=3
seconds_one=200      # audio seconds of a 1-voice section
seconds_many=2       # of a 256-voice section
library_time=0.02    # seconds of each timing of the library alone
smoke=               # --smoke: the report takes figures below the timing's resolution
while [ $# -gt 0 ]; do
    case "$1" in
    --smoke) smoke=--smoke; rounds=1; seconds_one=2; seconds_many=0.05; library_time=0.0001; shift ;;
    --rounds) rounds=$2; shift 2 ;;
    *) echo "usage: $0 [--smoke] [--rounds N]" >&2; exit 2 ;;
    esac
done
command -v csound >/dev/null || { echo "bench-csound.sh: csound not found (scripts/setup.sh installs it)" >&2; exit 1; }
cmake --preset native -B "$build" >/dev/null
cmake --build "$build" -j 8 --target krakle_csound krakle_library_instances >/dev/null
library="$PWD/$build/csound/libkrakle.so"
[ -f "$library" ] || { echo "bench-csound.sh: $library was not built" >&2; exit 1; }
alone="$PWD/$build/bench/krakle_library_instances"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

kinds=(floor ramps krakle krakle-varying rand random cauchy tan tan-varying)
# The instrument of each kind, numbered from 10; the varying ones share the ramps.
{
    cat <<'CSD'
<CsoundSynthesizer>
<CsInstruments>
sr = 48000
ksmps = 64
nchnls = 1
0dbfs = 1
giatan = taninv(1)
instr 1
  itime rtclock
  prints "mark %d %.6f\n", p4, itime
endin
#define RAMPS #
  again  phasor 0.7
  again  = 0.3 + 0.4 * again
  arange phasor 1.1
  arange = 0.3 + 0.4 * arange
  asparse phasor 0.3
  asparse = 0.2 + asparse
#
instr 10
  a1 = 0
endin
instr 11
  $RAMPS
  a1 = again + arange + asparse
endin
instr 12
  a1 krakle 0.5, 0.5, 0.4
endin
instr 13
  $RAMPS
  a1 krakle again, arange, asparse
endin
instr 14
  a1 rand 0.5
endin
instr 15
  a1 random -0.5, 0.5
endin
instr 16
  a1 cauchy 0.5
endin
instr 17
  au unirand 2
  a1 = 0.5 * tan((au - 1) * giatan)
endin
instr 18
  $RAMPS
  au unirand 2
  a1 = again * tan((au - 1) * taninv(arange / again)) + asparse
endin
</CsInstruments>
<CsScore>
CSD
    t=0
    mark=0
    for _ in $(seq 1 "$rounds"); do
        for voices in 1 256; do
            seconds=$([ "$voices" = 1 ] && echo "$seconds_one" || echo "$seconds_many")
            for k in "${!kinds[@]}"; do
                echo "i 1 $t 0.001 $mark"
                echo "; $mark ${kinds[$k]} $voices $seconds"
                for _ in $(seq 1 "$voices"); do echo "i $((10 + k)) $t $seconds"; done
                t=$(awk -v t="$t" -v s="$seconds" 'BEGIN { print t + s }')
                mark=$((mark + 1))
            done
        done
    done
    echo "i 1 $t 0.001 $mark"
    echo "e"
    echo "</CsScore>"
    echo "</CsoundSynthesizer>"
} >"$work/bench.csd"
# Which section each mark opens: "MARK KIND VOICES SECONDS".
grep '^; ' "$work/bench.csd" | cut -c3- >"$work/sections"

# No plug-in folder: the generators are Csound's built-in ones, and an
# installed libkrakle.so takes no part.
mkdir "$work/no-plugins"
OPCODE6DIR64="$work/no-plugins" csound --opcode-lib="$library" -n -d -m0 "$work/bench.csd" >"$work/csound.log" 2>&1 ||
    { tail -20 "$work/csound.log"; echo "bench-csound.sh: csound failed" >&2; exit 1; }
# When each mark came: "MARK TIME".
grep -o 'mark [0-9]* [0-9.]*' "$work/csound.log" | awk '{ print $2, $3 }' >"$work/marks"

"$alone" --instances=1,256 --blocks=64 --cases=held --repetitions="$((rounds * 2 + 1))" --min-time="$library_time" \
    >"$work/library" || { echo "bench-csound.sh: krakle_library_instances failed" >&2; exit 1; }

python3 bench/EngineReport.py ${smoke:+"$smoke"} csound "$work/sections" "$work/marks" "$work/library"
