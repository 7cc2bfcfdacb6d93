#!/usr/bin/env bash
# The quick start: sets the machine up, builds the plug-in, zthost and
# ztvalidate (native preset), renders a few seconds of Krakle at three Sparse
# settings into out/ (a WAV file and a plot each) and prints where they are
# with their summaries.
#   DEMO_OUT            the folder it writes into (default out/)
#   KRAKLE_BUILD_ROOT  the folder of the build folders, as in every script
#                      (default build/; this one builds in its native/)
#   SECONDS_PER_RENDER  length of each render (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${KRAKLE_BUILD_ROOT:-build}/native
seconds=${SECONDS_PER_RENDER:-3}
out=${DEMO_OUT:-out}

bash scripts/setup.sh

echo "== building the plug-in, zthost and ztvalidate in $build"
mkdir -p "$out"
if ! { cmake --preset native -B "$build" && cmake --build "$build" -j"$(nproc)" --target krakle_module zthost ztvalidate; } \
        >"$out/build.log" 2>&1; then
    tail -n 40 "$out/build.log"
    echo "demo: the build failed; the whole log is $out/build.log" >&2
    exit 1
fi

for sparse in 0.1 0.4 1.5; do
    name=$out/krakle-sparse-$sparse
    echo
    echo "== Krakle, Sparse $sparse (Gain and Range at their defaults, 10)"
    "$build/zthost" render "$build/Module.ztp" -o "$name.wav" --seconds "$seconds" \
        --set Sparse="$sparse" --plot "$name.png"
done

echo
echo "== done: the renders and their plots"
for sparse in 0.1 0.4 1.5; do
    echo "  $(realpath "$out/krakle-sparse-$sparse.wav")   $(realpath "$out/krakle-sparse-$sparse.png")"
done
echo "Listen to the WAV files (32-bit float, peaks near 10: turn the volume down),"
echo "or measure them: $build/zthost stats $out/krakle-sparse-0.4.wav"
echo "Validate the plug-in: $build/ztvalidate $build/Module.ztp"
