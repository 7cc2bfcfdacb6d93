#!/usr/bin/env bash
# The browser build in CI: the wasm preset (the noise entry's two WebAssembly
# modules, the site, the library's tests and a sample of the power proof
# under node), the same tests built for WebAssembly SIMD (wasm-simd), then
# the browser tests: the noise entry under node and the
# playground in headless Chromium against `zthost render` of the native
# Module.ztp, bit for bit, and what a visitor can do to the page. Needs
# build/native (built here when missing). The screenshots go to
# build/wasm/playground.png (desktop) and build/wasm/playground-phone.png
# (390x844).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -x build/native/zthost ] || [ ! -f build/native/Module.ztp ]; then
    echo "== ci-web: the native build for the reference renders"
    cmake --preset native >/dev/null
    cmake --build --preset native --target krakle_module zthost
fi

# wasm builds the site too; wasm-simd runs the same tests with every unit
# built as the site's SIMD module is.
for preset in wasm wasm-simd; do
    echo "== $preset: configure, build, test"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done

echo "== wasm: the browser tests"
# playwright-core from the lockfile, from the npm registry only; it never
# downloads a browser (the tests use Debian's chromium).
npm ci --prefix formats/web/test --no-audit --no-fund --prefer-offline --loglevel=error
node formats/web/test/run-tests.mjs --site build/wasm/site --native build/native \
    --screenshot build/wasm/playground.png
