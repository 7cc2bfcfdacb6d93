#!/usr/bin/env bash
# The browser build's speed beside the native one, in one run: ns per sample
# in headless Chromium (the plain and the SIMD WebAssembly module, and the
# page's copies of the inputs alone, formats/web/test/bench-web.mjs) and
# natively (web_native_speed: the processor's best path and SSE2) for the
# same inputs in blocks of 128; bench/WebReport.py prints them with the
# ratios and the goal with its verdict (the SIMD module's own time within
# 1.2x native SSE2, held and all changing; a missed goal is reported, not an
# error), and fails when a figure is not a number or missing
# (bench/Figures.py). Builds what it needs (the wasm site, the native
# web_native_speed); run on an otherwise quiet machine.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset native >/dev/null
cmake --build build/native --target web_native_speed -j 8 >/dev/null
cmake --preset wasm >/dev/null
cmake --build build/wasm --target krakle_web_site -j 8 >/dev/null
npm ci --prefix formats/web/test --no-audit --no-fund --prefer-offline --loglevel=error
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
node formats/web/test/bench-web.mjs --site build/wasm/site >"$work/browser.txt"
build/native/bench/web_native_speed >"$work/native.txt"
python3 bench/WebReport.py "$work/browser.txt" "$work/native.txt"
