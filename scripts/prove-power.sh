#!/usr/bin/env bash
# Proves that the fast power path gives the platform's f = 1.0 - pow(2.0, -s)
# for every float Sparse bit pattern (s = Sparse * 10), and that the formats'
# power step gives glibc's f without calling a pow (krakle_power_exceptions:
# against glibc on native, by digest on wasm and win64). Builds prove_power for
# native, linux32, win32 and win64 and runs it on native (both of glibc's
# x86-64 pow variants: GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA selects the
# one without FMA), linux32, win32 under wine, win64 under wine64 and wasm and
# wasm-simd under node (musl's pow, in emscripten's WebAssembly; at most 16
# threads, its worker pool), one target
# after the other, each on every processor (PROVE_THREADS=N to share the
# machine). Arguments go to
# prove_power (--step 4096 for a quick run). Prints each run's counts and
# running time; exits non-zero when any f differs or a run fails.
set -euo pipefail
cd "$(dirname "$0")/.."

threads="${PROVE_THREADS:-$(nproc)}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-krakle}"

for preset in native linux32 win32 win64 wasm wasm-simd; do
    echo "== $preset: configure, build prove_power"
    cmake --preset "$preset" >/dev/null
    cmake --build "build/$preset" --target prove_power -j "$(( threads < 8 ? threads : 8 ))" >/dev/null
done

summary=()
failed=0
run() {
    local name="$1"; shift
    echo "== $name"
    local start=$SECONDS
    if "$@" --threads "$threads" "${extra[@]}"; then
        summary+=("$name: 0 differences, $(( SECONDS - start )) s")
    else
        summary+=("$name: FAILED (see above)")
        failed=1
    fi
}
extra=("$@")

run "native, glibc pow with FMA" build/native/tests/prove/prove_power
run "native, glibc pow without FMA" env GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA build/native/tests/prove/prove_power
run "linux32, glibc i386 pow" build/linux32/tests/prove/prove_power
run "win32, mingw-w64 pow under wine (53-bit x87)" wine build/win32/tests/prove/prove_power.exe
run "win64, mingw-w64 pow under wine64" cmake/wine64-run.sh build/win64/tests/prove/prove_power.exe
wasm_threads=$(( threads < 16 ? threads : 16 ))
threads="$wasm_threads" run "wasm, musl pow under node" node build/wasm/tests/prove/prove_power.js
threads="$wasm_threads" run "wasm-simd, musl pow under node" node build/wasm-simd/tests/prove/prove_power.js

# The formats' power step (glibc's bits without calling a pow): against
# glibc's pow itself on native, and on wasm and win64 its digest over every
# pattern against the digest of glibc's f that the native run prints.
for preset in native wasm win64; do
    cmake --build "build/$preset" --target krakle_power_exceptions -j "$(( threads < 8 ? threads : 8 ))" >/dev/null
done
echo "== native, the formats' power step against glibc's pow with FMA"
start=$SECONDS
if build/native/noise/tables/generators/krakle_power_exceptions --check --threads "$threads" "${extra[@]}" \
        | tee "${TMPDIR:-/tmp}/krakle-power-native.txt"; then
    summary+=("native, the formats' power step: 0 differences, $(( SECONDS - start )) s")
else
    summary+=("native, the formats' power step: FAILED (see above)")
    failed=1
fi
glibc_digest=$(sed -n 's/^digest: //p' "${TMPDIR:-/tmp}/krakle-power-native.txt")
# digest NAME COMMAND...: the digest the command prints (the formats' power
# step on another target) against glibc's.
digest() {
    local name="$1" got
    shift
    echo "== $name, the formats' power step's digest"
    start=$SECONDS
    got=$("$@" "${extra[@]}" | tee /dev/stderr | tr -d '\r' | sed -n 's/^digest: //p') || true  # wine writes CRLF
    if [ -n "$glibc_digest" ] && [ "$got" = "$glibc_digest" ]; then
        summary+=("$name, the formats' power step: glibc's digest $glibc_digest, $(( SECONDS - start )) s")
    else
        summary+=("$name, the formats' power step: digest '$got', glibc's '$glibc_digest': FAILED")
        failed=1
    fi
}
digest wasm node build/wasm/noise/tables/generators/krakle_power_exceptions.js --digest --threads "$wasm_threads"
digest win64 cmake/wine64-run.sh build/win64/noise/tables/generators/krakle_power_exceptions.exe --digest --threads "$threads"

echo "== summary"
printf '%s\n' "${summary[@]}"
exit "$failed"
