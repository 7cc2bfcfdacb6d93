#!/usr/bin/env bash
# The benchmark scripts in their smoke mode, after the presets are built and
# tested (scripts/test-all.sh): every run of every benchmark for a moment,
# through the native and win32 builds, the LV2 plug-ins, Pd, SuperCollider
# and Csound, whose reports (bench/Figures.py) fail on a figure that is not a
# number or a run missing, so that a renamed or broken benchmark fails CI;
# bench/ReportsTest.py, that the engines' and the browser's reports compute
# and refuse as they should; and bench/RetriesTest.py, that the retries of
# missed goals end as they should and time each goal's figures again through
# both builds' programs. About a minute on 2 cores. The figures themselves
# mean nothing here: too short, and CI machines are busy.
set -euo pipefail
cd "$(dirname "$0")/.."
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-krakle}"

echo "== the engines' and the browser's reports"
python3 bench/ReportsTest.py
echo "== bench.sh --smoke (native, win32)"
scripts/bench.sh --smoke
echo "== retries of missed goals (native, win32)"
python3 bench/RetriesTest.py build/native/bench
python3 bench/RetriesTest.py build/win32/bench wine
echo "== bench-lv2.sh --smoke"
scripts/bench-lv2.sh --smoke
echo "== bench-pd.sh --smoke"
scripts/bench-pd.sh --smoke
echo "== bench-sc.sh --smoke"
scripts/bench-sc.sh --smoke
echo "== bench-csound.sh --smoke"
scripts/bench-csound.sh --smoke
echo "== every benchmark ran and printed numbers"
