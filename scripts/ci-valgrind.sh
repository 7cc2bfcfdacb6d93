#!/usr/bin/env bash
# ztvalidate on the native Module.ztp under valgrind memcheck: no invalid
# access, no leak (definite, indirect or possible), with the 500 repeated
# opens of the lifecycle check and every other check. The validator's own
# malloc counters give way to valgrind's (somalloc=NONE), so its memory
# check must say SKIP (not measured). Uses the native
# build ($KRAKLE_BUILD_ROOT/native, default build/native), building it if
# needed. About 30 s on 2 cores once the build exists.
set -euo pipefail
cd "$(dirname "$0")/.."
root="${KRAKLE_BUILD_ROOT:-build}"
build="$root/native"

echo "== valgrind: build native"
cmake --preset native -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target ztvalidate krakle_module

# ztvalidate runs the library in a child process of its own: valgrind
# follows it, one log per process.
rm -f "$build"/valgrind-ztvalidate.*.log
echo "== valgrind: ztvalidate Module.ztp under memcheck"
status=0
(cd "$build" && valgrind --quiet --error-exitcode=99 --leak-check=full \
    --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
    --soname-synonyms=somalloc=NONE --trace-children=yes --log-file="valgrind-ztvalidate.%p.log" \
    ./ztvalidate Module.ztp ${KRAKLE_VALIDATE_SEED:+--seed "$KRAKLE_VALIDATE_SEED"}) | tee "$build/valgrind-ztvalidate.out" \
    || status=$?
for log in "$build"/valgrind-ztvalidate.*.log; do
    if [ -s "$log" ]; then
        cat "$log"
    fi
done
if [ "$status" -ne 0 ]; then
    echo "== valgrind: ztvalidate failed or memcheck found errors (exit $status)"
    exit 1
fi
# valgrind's allocator takes the calls before ztvalidate's interposed one:
# the memory check must say it measured nothing rather than pass.
if ! grep -q "^SKIP memory: not measured" "$build/valgrind-ztvalidate.out"; then
    echo "== valgrind: the memory check did not say it was not measured under valgrind"
    exit 1
fi
echo "== valgrind: no errors, no leaks"
