#!/usr/bin/env bash
# Sets up the machine, then builds and tests every target: native (with the
# tools), linux32, win32 and win64 (tests under wine, win64's in a 64-bit
# prefix of its own: cmake/wine64-run.sh), followed by the robustness
# runs (sanitizers, fuzzing, valgrind), short runs of the other scripts and
# of the benchmarks, and the browser build (wasm).
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# Wine: a quiet prefix of its own, made once before tests run in parallel.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-krakle}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "== preparing the wine prefix $WINEPREFIX"
    wineboot --init >/dev/null 2>&1 || true
    wineserver -w || true
fi

for preset in native linux32 win32 win64; do
    echo "== $preset: configure, build, test"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done

for extra in ci-sanitizers ci-fuzz ci-valgrind ci-scripts ci-bench-smoke ci-web ci-deb; do
    echo "== $extra"
    "scripts/$extra.sh"
done

echo "== every target built and passed its tests"
