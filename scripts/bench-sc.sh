#!/usr/bin/env bash
# Krakle's UGen against SuperCollider's own generators in scsynth's
# non-real-time mode (as fast as it computes, blocks of 64, output to
# /dev/null): for 1 and 256 voices summed on one bus, Krakle with held inputs
# (scalar Gain 0.5, Range 0.5, Sparse 0.4) and with audio-rate inputs that
# change on every sample (three LFSaw ramps), WhiteNoise, a truncated
# Cauchy by expression (WhiteNoise -> * -> tan -> *, held; and with the
# bound atan(range / gain) computed from the same ramps on every sample), and
# the engine's own crackles, Crackle and Dust. Two floors: DC (scsynth's own
# cost of a voice) and the ramps alone. Each figure is one scsynth process
# (scsynth times nothing inside a score): its wall time less the floor's of
# the same length, per voice-sample; rounds alternate the kinds, and the
# script prints medians and Krakle's ratios to the others in that run.
#
#   scripts/bench-sc.sh [--smoke] [--rounds N]
#
# --smoke: 1 round of short scores and a check that every figure printed is a
# number (what CI runs). Uses the native build ($KRAKLE_BUILD_ROOT/native,
# default build/native). Exits 0 when goals are missed (it reports them);
# non-zero when scsynth or the build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${KRAKLE_BUILD_ROOT:-build}/native"
rounds=3
seconds_one=3000     # audio seconds of a 1-voice score
seconds_many=20      # of a 256-voice score
smoke=0
while [ $# -gt 0 ]; do
    case "$1" in
    --smoke) smoke=1; rounds=1; seconds_one=10; seconds_many=0.2; shift ;;
    --rounds) rounds=$2; shift 2 ;;
    *) echo "usage: $0 [--smoke] [--rounds N]" >&2; exit 2 ;;
    esac
done
command -v scsynth >/dev/null || { echo "bench-sc.sh: scsynth not found (scripts/setup.sh installs supercollider-server)" >&2; exit 1; }
cmake --preset native -B "$build" >/dev/null
cmake --build "$build" -j 8 --target krakle_sc sc_score >/dev/null
plugins="$PWD/$build/sc"
score_tool="$PWD/$build/tests/formats/sc_score"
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

kinds=(floor ramps krakle krakle-varying white tan tan-varying crackle dust)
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
            echo "$kind $voices $seconds $(( end - start ))" >>"$work/times"
        done
    done
done

awk -v smoke="$smoke" '
    { key = $1 " " $2; n[key]++; figures[key, n[key]] = $4; seconds[key] = $3 }
    END {
        split("floor ramps krakle krakle-varying white tan tan-varying crackle dust", order, " ")
        for (i = 1; i <= 9; i++) for (v = 1; v <= 2; v++) {
            key = order[i] " " (v == 1 ? 1 : 256)
            c = n[key]
            for (a = 1; a <= c; a++) sorted[a] = figures[key, a]
            for (a = 1; a <= c; a++) for (b = a + 1; b <= c; b++) if (sorted[b] < sorted[a]) { x = sorted[a]; sorted[a] = sorted[b]; sorted[b] = x }
            wall[key] = c % 2 ? sorted[(c + 1) / 2] : (sorted[c / 2] + sorted[c / 2 + 1]) / 2
        }
        printf "%-16s %8s %8s   %s\n", "ns/voice-sample", "1 voice", "256", "(over the floor: DC, or the ramps for the varying kinds)"
        for (i = 1; i <= 9; i++) {
            line = sprintf("%-16s", order[i])
            for (v = 1; v <= 2; v++) {
                voices = v == 1 ? 1 : 256
                key = order[i] " " voices
                base = i == 1 ? 0 : wall[(order[i] ~ /varying/ ? "ramps " : "floor ") voices]
                if (i == 1) base = 0
                ns[key] = (wall[key] - base) / (seconds[key] * 48000 * voices)
                line = line sprintf(" %8.2f", ns[key])
            }
            print line
        }
        print ""
        printf "%-34s %8s %8s %s\n", "ratio", "1 voice", "256", "goal"
        ratio("krakle held / WhiteNoise", "krakle", "white", "<= 1.5")
        ratio("tan chain / krakle held", "tan", "krakle", ">= 5")
        ratio("tan varying / krakle varying", "tan-varying", "krakle-varying", "")
        ratio("Crackle / krakle held", "crackle", "krakle", "")
        ratio("Dust / krakle held", "dust", "krakle", "")
    }
    function ratio(label, top, bottom, goal,   v, line, r, met) {
        line = sprintf("%-34s", label)
        met = "met"
        for (v = 1; v <= 2; v++) {
            r = ns[top " " (v == 1 ? 1 : 256)] / ns[bottom " " (v == 1 ? 1 : 256)]
            line = line sprintf(" %8.2f", r)
            if (goal ~ /^<=/ && r > substr(goal, 4) + 0) met = "MISSED"
            if (goal ~ /^>=/ && r < substr(goal, 4) + 0) met = "MISSED"
        }
        print line (goal == "" ? "" : "  " goal " " met)
    }' "$work/times" | tee "$work/table"

if [ "$smoke" = 1 ]; then
    if grep -E -q 'nan|inf' "$work/table" || [ "$(grep -c -E '^[A-Za-z].* -?[0-9]+\.[0-9]+ +-?[0-9]+\.[0-9]+' "$work/table")" -lt 14 ]; then
        echo "bench-sc.sh: a figure is missing" >&2
        exit 1
    fi
fi
