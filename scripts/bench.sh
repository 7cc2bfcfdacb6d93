#!/usr/bin/env bash
# Builds and runs the noise benchmarks and prints, from one run, median
# nanoseconds per sample of the shipped Module.ztp loaded through its exports
# (dll) and of the same code linked in, their ratios to the floor loop of the
# same run, and the goals, each marked met or MISSED; then the benchmark of
# many instances (krakle_instances: 1 to 256 instances round-robin through
# the loaded module, each case beside a floor loop of as many) on the same
# targets.
#
#   scripts/bench.sh [--repetitions N] [--win32 | --no-win32] [--linux32] [--smoke]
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
#          build/win32), and a check that every figure printed is a number:
#          what CI runs, so that a renamed run fails it.
# Build folders: $KRAKLE_BUILD_ROOT/bench-native, bench-win32, bench-linux32
# (default build/). Exits 0 when goals are missed: it reports, it is not a
# test; it fails only when a build or a benchmark program fails (or, with
# --smoke, a figure is not a number).
set -euo pipefail

repetitions=15
win32=1
linux32=0
smoke=0
while [ $# -gt 0 ]; do
    case "$1" in
    --repetitions) repetitions=$2; shift 2 ;;
    --win32) win32=1; shift ;;
    --no-win32) win32=0; shift ;;
    --linux32) linux32=1; shift ;;
    --smoke) smoke=1; repetitions=2; shift ;;
    *) echo "usage: $0 [--repetitions N] [--win32 | --no-win32] [--linux32] [--smoke]" >&2; exit 2 ;;
    esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
builds=${KRAKLE_BUILD_ROOT:-$root/build}
case "$builds" in /*) ;; *) builds=$root/$builds ;; esac
report=$root/bench/BenchReport.py
instances_report=$root/bench/InstancesReport.py
check=$root/bench/CheckFigures.py
# The options of the timing program and of the many-instance benchmark.
if [ "$smoke" = 1 ]; then
    timing=(--repetitions=2 --min-time=0.0005)
    many=(--repetitions=2 --min-time=0.0005 --instances=1,4 --blocks=16,64)
else
    timing=(--repetitions="$repetitions")
    many=(--repetitions="$repetitions" --min-time=0.05)
fi
build_of() { if [ "$smoke" = 1 ]; then echo "$builds/$1"; else echo "$builds/bench-$1"; fi; }
# Every row of a report holds numbers where its figures stand (--smoke).
check_report() {  # target
    [ "$smoke" = 1 ] || return 0
    python3 "$check" --rows '^(constant|held_steps|gain_varying|range_varying|all_varying)' --count 30 \
        --fields 6 --labels 1 "$results/$1.report"
    python3 "$check" --rows '^ *[0-9]+ +[0-9]+ ' --count 4 --fields 15 "$results/$1-instances.report"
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

native=$(build_of native)
configure_and_build native "$native" "krakle_timing krakle_instances"
"$native/bench/krakle_timing" "${timing[@]}" >"$results/native.tsv"
python3 "$report" --target native --tsv "$results/native.tsv" \
    --title "native x86-64: timing program, $repetitions repetitions interleaved at random, each beside the floor, median ns per sample" |
    tee "$results/native.report"
echo
"$native/bench/krakle_instances" "${many[@]}" >"$results/native-instances.tsv"
python3 "$instances_report" "$results/native-instances.tsv" \
    --title "native x86-64: many instances round-robin, median ns per sample" |
    tee "$results/native-instances.report"
check_report native

if [ "$win32" = 1 ]; then
    echo
    win32_build=$(build_of win32)
    configure_and_build win32 "$win32_build" "krakle_timing krakle_instances"
    wine "$win32_build/bench/krakle_timing.exe" "${timing[@]}" >"$results/win32.tsv"
    python3 "$report" --target 32bit --tsv "$results/win32.tsv" \
        --title "win32 (i686, mingw-w64) Module.ztp under wine: timing program, $repetitions repetitions interleaved at random, median ns per sample" |
        tee "$results/win32.report"
    echo
    wine "$win32_build/bench/krakle_instances.exe" "${many[@]}" >"$results/win32-instances.tsv"
    python3 "$instances_report" "$results/win32-instances.tsv" \
        --title "win32 Module.ztp under wine: many instances round-robin, median ns per sample" |
        tee "$results/win32-instances.report"
    check_report win32
fi

if [ "$linux32" = 1 ]; then
    echo
    linux32_build=$(build_of linux32)
    configure_and_build linux32 "$linux32_build" "krakle_timing krakle_instances"
    "$linux32_build/bench/krakle_timing" "${timing[@]}" >"$results/linux32.tsv"
    python3 "$report" --target 32bit --tsv "$results/linux32.tsv" \
        --title "linux32 (i686): timing program, $repetitions repetitions interleaved at random, median ns per sample (the win32 goals)" |
        tee "$results/linux32.report"
    echo
    "$linux32_build/bench/krakle_instances" "${many[@]}" >"$results/linux32-instances.tsv"
    python3 "$instances_report" "$results/linux32-instances.tsv" \
        --title "linux32 (i686): many instances round-robin, median ns per sample" |
        tee "$results/linux32-instances.report"
    check_report linux32
fi

echo
echo "== summary (dll figures)"
for target in native win32 linux32; do
    [ -f "$results/$target.report" ] && echo "$target: $(grep '^goals met' "$results/$target.report")," \
        "many instances: $(grep '^goals met' "$results/$target-instances.report")"
done
exit 0
