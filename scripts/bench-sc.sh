#!/usr/bin/env bash
# Krakle's UGen against SuperCollider's own generators in scsynth's
# non-real-time mode (as fast as it computes, blocks of 64, output to
# /dev/null): for 1 and 256 voices summed on one bus, Krakle with held inputs
# (scalar Gain 0.5, Range 0.5, Sparse 0.4) and with audio-rate inputs that
# change on every sample (three LFSaw ramps), WhiteNoise, and the engine's
# own crackles, Crackle and Dust. SuperCollider has no Cauchy generator of
# its own; standing for it, two chains of its UGens: a truncated Cauchy by
# expression with fixed parameters (WhiteNoise -> * -> tan -> *), and
# Krakle's whole law with Gain, Range and Sparse from the same ramps on every
# sample (12 UGens: f = 1 - 2^(-10 sparse), h = gain / tan(f pi/2),
# h * tan(WhiteNoise * atan(range / h))). Two floors: DC (scsynth's own cost
# of a voice) and the ramps alone. Each figure is one scsynth process
# (scsynth times nothing inside a score): its wall time less the floor's of
# the same length, per voice-sample; rounds alternate the kinds, and
# bench/EngineReport.py prints medians and Krakle's ratios to the others in
# that run.
#
# Beside it, in the same run, krakle_library_instances times the noise
# library alone (krakle_dsp, linked, no engine and no wrapper) with held
# inputs in blocks of 64, 1 and 256 instances, beside its floor loop.
#
#   scripts/bench-sc.sh [--smoke] [--rounds N]
#
# --smoke: 1 round of short scores (what CI runs). Uses the native build
# ($KRAKLE_BUILD_ROOT/native, default build/native). Exits 0 when goals are
# missed (it reports them); non-zero when scsynth or the build fails, or a
# figure is not a number or missing (bench/Figures.py).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${KRAKLE_BUILD_ROOT:-build}/native"
rounds=3
seconds_one=3000     # audio seconds of a 1-voice score
seconds_many=20      # of a 256-voice score
library_time=0.02    # seconds of each timing of the library alone
smoke=               # --smoke: the report takes figures below the timing's resolution
while [ $# -gt 0 ]; do
    case "$1" in
    --smoke) smoke=--smoke; rounds=1; seconds_one=10; seconds_many=0.2; library_time=0.0001; shift ;;
    --rounds) rounds=$2; shift 2 ;;
    *) echo "usage: $0 [--smoke] [--rounds N]" >&2; exit 2 ;;
    esac
done
command -v scsynth >/dev/null || { echo "bench-sc.sh: scsynth not found (scripts/setup.sh installs supercollider-server)" >&2; exit 1; }
cmake --preset native -B "$build" >/dev/null
cmake --build "$build" -j 8 --target krakle_sc sc_score krakle_library_instances >/dev/null
plugins="$PWD/$build/sc"
score_tool="$PWD/$build/tests/formats/sc_score"
alone="$PWD/$build/bench/krakle_library_instances"
[ -f "$plugins/Krakle.so" ] || { echo "bench-sc.sh: $plugins/Krakle.so was not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Debian's core UGens and our Krakle, through links: not a Krakle.so a
# package or the user installed.
mkdir "$work/plugins"
for plugin in /usr/lib/SuperCollider/plugins/*.so; do
    [ "$(basename "$plugin")" = Krakle.so ] || ln -s "$plugin" "$work/plugins/"
done
ln -s "$plugins/Krakle.so" "$work/plugins/"

kinds=(floor ramps krakle krakle-varying white tan law-varying crackle dust)
: >"$work/times"
for _ in $(seq 1 "$rounds"); do
    for voices in 1 256; do
        seconds=$([ "$voices" = 1 ] && echo "$seconds_one" || echo "$seconds_many")
        for kind in "${kinds[@]}"; do
            "$score_tool" bench "$work/score.osc" "$seconds" "$voices" "$kind"
            start=$(date +%s%N)
            scsynth -o 1 -U "$work/plugins" -N "$work/score.osc" _ /dev/null 48000 raw float \
                >"$work/scsynth.log" 2>&1 || { cat "$work/scsynth.log"; echo "bench-sc.sh: scsynth failed" >&2; exit 1; }
            end=$(date +%s%N)
            echo "$kind $voices $seconds $(( end - start ))" >>"$work/times"  # KIND VOICES SECONDS NS
        done
    done
done

"$alone" --instances=1,256 --blocks=64 --cases=held --repetitions="$((rounds * 2 + 1))" --min-time="$library_time" \
    >"$work/library" || { echo "bench-sc.sh: krakle_library_instances failed" >&2; exit 1; }

python3 bench/EngineReport.py ${smoke:+"$smoke"} sc "$work/times" "$work/library"
