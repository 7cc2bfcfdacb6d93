#!/usr/bin/env bash
# Short runs of the scripts that CI does not run in full, so that a script
# which no longer works breaks CI: demo.sh renders short takes into a scratch
# folder (a WAV file and a plot each); prove-power.sh proves a sample of the
# Sparse patterns on every target, the formats' power step included;
# ardour-vst3-scan.sh has Ardour scan and list the VST3 plug-ins (a few
# seconds; scripts/setup.sh installs Ardour); ardour-bounce.sh and
# prove-user-machine.sh parse (their runs are long or download: not in CI).
# Run after the native,
# linux32, win32 and win64 builds (scripts/test-all.sh); exits non-zero on
# the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "ci-scripts: $*" >&2; exit 1; }

echo "== demo.sh, 0.2 s takes"
DEMO_OUT="$scratch/demo" SECONDS_PER_RENDER=0.2 scripts/demo.sh >"$scratch/demo.log" 2>&1 ||
    { cat "$scratch/demo.log"; fail "demo.sh failed"; }
for sparse in 0.1 0.4 1.5; do
    take="$scratch/demo/krakle-sparse-$sparse"
    build/native/zthost stats "$take.wav" | grep -q '9600 frames' ||
        { cat "$scratch/demo.log"; fail "demo.sh wrote no 0.2 s take at Sparse $sparse"; }
    [ "$(head -c 8 "$take.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
        { cat "$scratch/demo.log"; fail "demo.sh drew no plot at Sparse $sparse"; }
    grep -qF "$(realpath "$take.wav")" "$scratch/demo.log" || fail "demo.sh does not say where the Sparse $sparse take is"
done

echo "== prove-power.sh, every 65536th pattern"
PROVE_THREADS=2 scripts/prove-power.sh --step 65536 >"$scratch/prove.log" 2>&1 ||
    { cat "$scratch/prove.log"; fail "prove-power.sh failed"; }
[ "$(grep -c ': 0 differences, ' "$scratch/prove.log")" -eq 8 ] &&
    grep -q "^wasm, the formats' power step: glibc's digest " "$scratch/prove.log" &&
    grep -q "^win64, the formats' power step: glibc's digest " "$scratch/prove.log" ||
    { cat "$scratch/prove.log"; fail "prove-power.sh did not report ten clean runs"; }

echo "== prove-user-machine.sh parses (its run downloads packages: not in CI)"
bash -n scripts/prove-user-machine.sh || fail "prove-user-machine.sh does not parse"

echo "== ardour-bounce.sh parses and refuses a bad setting (its sessions' bounces are not in CI)"
for script in scripts/ardour-bounce.sh tests/formats/ardour-bounce.sh; do
    bash -n "$script" || fail "$script does not parse"
done
if TRIES=x scripts/ardour-bounce.sh >"$scratch/ardour.log" 2>&1 || ! grep -q "whole numbers, not 'x'" "$scratch/ardour.log"; then
    cat "$scratch/ardour.log"; fail "ardour-bounce.sh does not refuse TRIES=x"
fi
if scripts/ardour-bounce.sh --format vst2 >"$scratch/ardour.log" 2>&1 || ! grep -q "usage:" "$scratch/ardour.log"; then
    cat "$scratch/ardour.log"; fail "ardour-bounce.sh does not refuse --format vst2"
fi

echo "== ardour-vst3-scan.sh: Ardour scans both VST3 plug-ins and lists their parameters"
scripts/ardour-vst3-scan.sh >"$scratch/ardour-scan.log" 2>&1 || { cat "$scratch/ardour-scan.log"; fail "ardour-vst3-scan.sh failed"; }

echo "== every script ran"
