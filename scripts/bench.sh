#!/usr/bin/env bash
# Builds and runs the noise benchmarks and prints, from one run, median
# nanoseconds per sample of the shipped Module.ztp loaded through its exports
# (dll) and of the same code linked in, their ratios to the floor loop of the
# same run, and the goals, each marked met or MISSED; then the benchmark of
# many instances (krakle_instances: 1 to 256 instances round-robin through
# the loaded module, each case beside a floor loop of as many) on the same
# targets. Every goal MISSED is timed again after its table, on its own.
#
#   scripts/bench.sh [--repetitions N] [--retries N] [--pause SECONDS]
#                    [--win32 | --no-win32] [--linux32] [--smoke]
#
# native: the timing program (krakle_timing), N repetitions (default 15) of
#         every run interleaved in a new random order each round, each beside
#         a run of the floor loop at its block size (and a block of 16 on its
#         other side beside the same run at 1024); medians of the ns, of the
#         ratios to the floor beside them and of the block-16 ratios to 1024
#         beside them, on which the block-16 goals are judged;
# win32:  the same program (krakle_timing.exe) under wine (skip: --no-win32);
# --linux32: also the same program for linux32;
# --smoke: two repetitions of every run for a moment each, few instances on
#          short blocks, in the presets' own build folders (build/native,
#          build/win32): what CI runs, so that a renamed run fails it.
# --retries N (default 3, or KRAKLE_BENCH_RETRIES), --pause SECONDS (default
#          60, or KRAKLE_BENCH_PAUSE; 0 with --smoke): after a target's table,
#          the goals it missed are timed again, only their cases with their
#          floor (a block of 16 with its block of 1024 too), in up to N more
#          rounds, a pause before each, until a round meets them. The load
#          that moves these figures comes from outside the machine, in
#          stretches of minutes; a goal the code misses, it misses in every
#          round. Every round's figure is printed, and the summary counts the
#          goals met at the first pass and after retries apart.
# Build folders: $KRAKLE_BUILD_ROOT/bench-native, bench-win32, bench-linux32
# (default build/). Exits 0 when goals are missed: it reports, it is not a
# test; it fails only when a build or a benchmark program fails, or when a
# report finds a figure that is not a number, a run missing or a goal missed
# and not timed again (bench/Figures.py, bench/Retries.py).
set -euo pipefail

repetitions=15
retries=${KRAKLE_BENCH_RETRIES:-3}
pause=${KRAKLE_BENCH_PAUSE:-60}
pause_given=0
win32=1
linux32=0
smoke=0
usage="usage: $0 [--repetitions N] [--retries N] [--pause SECONDS] [--win32 | --no-win32] [--linux32] [--smoke]"
while [ $# -gt 0 ]; do
    case "$1" in
    --repetitions) repetitions=$2; shift 2 ;;
    --retries) retries=$2; shift 2 ;;
    --pause) pause=$2; pause_given=1; shift 2 ;;
    --win32) win32=1; shift ;;
    --no-win32) win32=0; shift ;;
    --linux32) linux32=1; shift ;;
    --smoke) smoke=1; repetitions=2; shift ;;
    *) echo "$usage" >&2; exit 2 ;;
    esac
done
[ "$smoke" = 1 ] && [ "$pause_given" = 0 ] && pause=0
[[ "$retries" =~ ^[0-9]+$ && "$pause" =~ ^[0-9]+(\.[0-9]+)?$ ]] || { echo "$usage" >&2; exit 2; }

root=$(cd "$(dirname "$0")/.." && pwd)
builds=${KRAKLE_BUILD_ROOT:-$root/build}
case "$builds" in /*) ;; *) builds=$root/$builds ;; esac
report=$root/bench/BenchReport.py
instances_report=$root/bench/InstancesReport.py
# The options of the timing program and of the many-instance benchmark.
if [ "$smoke" = 1 ]; then
    timing=(--repetitions=2 --min-time=0.0005)
    many=(--repetitions=2 --min-time=0.0005 --instances=1,4 --blocks=16,64)
else
    timing=(--repetitions="$repetitions")
    many=(--repetitions="$repetitions" --min-time=0.05)
fi
build_of() { if [ "$smoke" = 1 ]; then echo "$builds/$1"; else echo "$builds/bench-$1"; fi; }
# Times the goals a report missed again, in up to $retries rounds $pause s
# apart, each round only what is still missed, then prints every round's
# figures: report_command is the report's command with its first pass,
# program the benchmark program with its options (the report adds what
# to time).
retry_missed() {  # name of the rounds' files
    local round what
    local -a rounds=()
    for ((round = 1; round <= retries; round++)); do
        what=$("${report_command[@]}" --retried "${rounds[@]}" --missed)
        [ -n "$what" ] || break
        sleep "$pause"
        # shellcheck disable=SC2086  # the report prints separate arguments
        "${program[@]}" $what >"$results/$1.retry$round"
        rounds+=("$results/$1.retry$round")
    done
    "${report_command[@]}" --retried "${rounds[@]}" --verdicts --retries "$retries" --pause "$pause"
}
cd "$root"

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-krakle}"

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

configure_and_build() {  # preset, build dir, targets
    cmake --preset "$1" -B "$2" -DKRAKLE_BENCH=ON >/dev/null
    # shellcheck disable=SC2086
    cmake --build "$2" -j8 --target $3 >/dev/null
}

cpu=$(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | sed 's/.*: //' || true)
echo "machine: ${cpu:-unknown}, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)"
echo

# One target: its table, the retries of the goals it missed, the table of
# many instances and theirs. The programs are in folder/bench, run by the
# runner, if any (wine).
bench_target() {  # name, the report's --target, the tables' titles, program suffix, folder, runner...
    local name=$1 goals=$2 timing_title=$3 many_title=$4 suffix=$5 folder=$6
    shift 6
    local -a report_command program
    program=("$@" "$folder/bench/krakle_timing$suffix" "${timing[@]}")
    "${program[@]}" >"$results/$name.tsv"
    report_command=(python3 "$report" --target "$goals" --tsv "$results/$name.tsv")
    "${report_command[@]}" --title "$timing_title" | tee "$results/$name.report"
    retry_missed "$name" | tee -a "$results/$name.report"
    echo
    program=("$@" "$folder/bench/krakle_instances$suffix" "${many[@]}")
    "${program[@]}" >"$results/$name-instances.tsv"
    report_command=(python3 "$instances_report" "$results/$name-instances.tsv")
    "${report_command[@]}" --title "$many_title" | tee "$results/$name-instances.report"
    retry_missed "$name-instances" | tee -a "$results/$name-instances.report"
}

native=$(build_of native)
configure_and_build native "$native" "krakle_timing krakle_instances"
bench_target native native \
    "native x86-64: timing program, $repetitions repetitions interleaved at random, each beside the floor, median ns per sample" \
    "native x86-64: many instances round-robin, median ns per sample" "" "$native"

if [ "$win32" = 1 ]; then
    echo
    win32_build=$(build_of win32)
    configure_and_build win32 "$win32_build" "krakle_timing krakle_instances"
    bench_target win32 32bit \
        "win32 (i686, mingw-w64) Module.ztp under wine: timing program, $repetitions repetitions interleaved at random, median ns per sample" \
        "win32 Module.ztp under wine: many instances round-robin, median ns per sample" .exe "$win32_build" wine
fi

if [ "$linux32" = 1 ]; then
    echo
    linux32_build=$(build_of linux32)
    configure_and_build linux32 "$linux32_build" "krakle_timing krakle_instances"
    bench_target linux32 32bit \
        "linux32 (i686): timing program, $repetitions repetitions interleaved at random, median ns per sample (the win32 goals)" \
        "linux32 (i686): many instances round-robin, median ns per sample" "" "$linux32_build"
fi

echo
echo "== summary (dll figures; met at the first pass and after retries of the goals missed)"
for target in native win32 linux32; do
    [ -f "$results/$target.report" ] && echo "$target goals met: $(sed -n 's/^goals met in all: //p' "$results/$target.report");" \
        "many instances: $(sed -n 's/^goals met in all: //p' "$results/$target-instances.report")"
done
exit 0
