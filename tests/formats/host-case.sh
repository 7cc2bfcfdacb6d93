#!/usr/bin/env bash
# One test of the format wrappers in a real host: host-case.sh CASE.
# The environment names the programs (ZTHOST, MODULE, SIGNALS), the LV2
# search path (LV2_PATH), the Pd external's folder (PD_DIR) and the work
# folder (WORK); the inputs case writes the shared inputs into WORK/inputs,
# every other case works in WORK/CASE. Exit 0 when the case holds.
set -euo pipefail
case_name="$1"
PER_SAMPLE=urn:krakle:lv2:krakle
CONTROLS=urn:krakle:lv2:krakle-controls
inputs="$WORK/inputs"

fail() { echo "FAIL: $*" >&2; exit 1; }
# Bit-identical, or not: zthost diff exits 0 or 1 (2 and up: a real error).
same() { "$ZTHOST" diff "$1" "$2" >/dev/null || fail "$1 and $2 differ: $("$ZTHOST" diff "$1" "$2" | tail -3)"; }
differ() {
    local status=0
    "$ZTHOST" diff "$1" "$2" >/dev/null || status=$?
    [ "$status" -eq 1 ] || fail "$1 and $2 should differ (zthost diff exit $status)"
}
frames() { "$SIGNALS" frames "$1"; }
# zthost render of Module.ztp: zthost_render OUT FRAMES GAIN RANGE SPARSE
zthost_render() {
    "$ZTHOST" render "$MODULE" -o "$1" --frames "$2" --set "Gain=$3" --set "Range=$4" --set "Sparse=$5" >/dev/null
}
# lv2info's ports as lines "index symbol name minimum maximum default", - where absent.
port_table() {
    lv2info "$1" | awk '
        function flush() { if (index_ != "") print index_, symbol, name, minimum, maximum, default_ }
        /^\tPort [0-9]+:/ { flush(); index_ = $2; sub(":", "", index_); symbol = name = minimum = maximum = default_ = "-" }
        /^\t\tSymbol:/  { symbol = $2 }
        /^\t\tName:/    { name = $2 }
        /^\t\tMinimum:/ { minimum = $2 }
        /^\t\tMaximum:/ { maximum = $2 }
        /^\t\tDefault:/ { default_ = $2 }
        END { flush() }'
}

if [ "$case_name" = inputs ]; then
    rm -rf "$inputs"
    mkdir -p "$inputs"
    "$SIGNALS" inputs "$inputs"
    exit 0
fi

dir="$WORK/$case_name"
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
n=$(frames "$inputs/inputs3.wav")

case "$case_name" in
lv2info_fields)
    for uri in "$PER_SAMPLE" "$CONTROLS"; do
        info=$(lv2info "$uri") || fail "lv2info $uri"
        grep -q $'^\tClass: *Generator Plugin$' <<<"$info" || fail "$uri is not a generator"
        grep -q 'Optional Features: *http://lv2plug.in/ns/lv2core#hardRTCapable' <<<"$info" ||
            fail "$uri does not declare hardRTCapable"
    done
    expected_per_sample="0 gain Gain - - -
1 range Range - - -
2 sparse Sparse - - -
3 out Out - - -
4 seed Seed 0.000000 16777216.000000 0.000000"
    expected_controls="0 gain Gain 0.000000 1.000000 0.500000
1 range Range 0.000000 1.000000 0.500000
2 sparse Sparse 0.000000 1.500000 0.400000
3 out Out - - -
4 seed Seed 0.000000 16777216.000000 0.000000"
    [ "$(port_table "$PER_SAMPLE")" = "$expected_per_sample" ] ||
        fail "per-sample ports: $(port_table "$PER_SAMPLE")"
    [ "$(port_table "$CONTROLS")" = "$expected_controls" ] ||
        fail "controls ports: $(port_table "$CONTROLS")"
    lv2info "$PER_SAMPLE" | grep -A2 $'^\tPort 0:' | grep -q 'lv2core#AudioPort' || fail "gain is not audio-rate"
    lv2info "$CONTROLS" | grep -A2 $'^\tPort 0:' | grep -q 'lv2core#ControlPort' || fail "gain is not a control"
    ;;
lv2apply_matches_zthost)
    lv2apply -i "$inputs/inputs3.wav" -o lv2apply.wav -c seed 1 "$PER_SAMPLE"
    zthost_render zthost.wav "$n" "$inputs/gain.wav" "$inputs/range.wav" "$inputs/sparse.wav"
    same lv2apply.wav zthost.wav
    ;;
lv2file_blocks_match_zthost)
    # lv2file hands -0 on as +0: zthost gets the inputs as the plug-in got them.
    zthost_render zthost.wav "$n" "$inputs/lv2file-gain.wav" "$inputs/lv2file-range.wav" "$inputs/lv2file-sparse.wav"
    for block in 37 4096; do
        # --ignore-clipping: lv2file's clipping check rewrites samples beyond +-1.
        lv2file -i "$inputs/inputs3.wav" -o "lv2file-$block.wav" -b "$block" --ignore-clipping \
            -c 1:gain -c 2:range -c 3:sparse -p seed:1 "$PER_SAMPLE" >/dev/null
        same "lv2file-$block.wav" zthost.wav
    done
    ;;
lv2file_controls_match_zthost)
    # settings: lv2file parameters | zthost constants (the plug-in's defaults where none is set)
    while IFS='|' read -r parameters constants; do
        read -r gain range sparse <<<"$constants"
        name=$(tr ' :' '_=' <<<"$parameters")
        # shellcheck disable=SC2086
        lv2file -i "$inputs/silence.wav" -o "lv2file$name.wav" --ignore-clipping -p seed:1 $parameters \
            "$CONTROLS" >/dev/null
        zthost_render "zthost$name.wav" "$n" "$gain" "$range" "$sparse"
        same "lv2file$name.wav" "zthost$name.wav"
    done <<'TABLE'
-p gain:0.3 -p range:0.8 -p sparse:0.9|0.3 0.8 0.9
-p gain:1 -p range:1 -p sparse:1.5|1 1 1.5
|0.5 0.5 0.4
-p gain:nan -p range:nan -p sparse:nan|0.5 0.5 0.4
-p gain:10 -p range:10 -p sparse:7|10 10 7
-p gain:-0.5 -p range:-0.5 -p sparse:0.2|-0.5 -0.5 0.2
TABLE
    ;;
lv2_seeds)
    run() { lv2apply -i "$inputs/inputs3.wav" -o "$1" -c seed "$2" "$PER_SAMPLE"; }
    run seed5-a.wav 5
    run seed5-b.wav 5
    same seed5-a.wav seed5-b.wav
    run seed0-a.wav 0
    run seed0-b.wav 0
    differ seed0-a.wav seed0-b.wav
    run seed1.wav 1
    differ seed5-a.wav seed1.wav
    # Out of range: fractions truncate, large seeds clamp, negative and NaN mean 0.
    run seed1.9.wav 1.9
    same seed1.wav seed1.9.wav
    run seed-huge.wav 1e9
    run seed-max.wav 16777216
    same seed-huge.wav seed-max.wav
    run seed-negative.wav -3
    differ seed-negative.wav seed0-a.wav
    ;;
lv2apply_valgrind)
    valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect,possible \
        --errors-for-leak-kinds=definite,indirect,possible --log-file=valgrind.log \
        lv2apply -i "$inputs/inputs3.wav" -o valgrind.wav -c seed 1 "$PER_SAMPLE" ||
        { cat valgrind.log; fail "valgrind found errors"; }
    [ ! -s valgrind.log ] || { cat valgrind.log; fail "valgrind reported"; }
    zthost_render zthost.wav "$n" "$inputs/gain.wav" "$inputs/range.wav" "$inputs/sparse.wav"
    same valgrind.wav zthost.wav
    ;;
lv2_install)
    # cmake --install of the lv2 component, into DESTDIR: the whole bundle, and
    # lv2info finds the plug-ins there.
    DESTDIR="$dir/dest" cmake --install "$BUILD_DIR" --component lv2 >/dev/null
    bundle="$dir/dest$LV2_INSTALL_DIR/krakle.lv2"
    for file in manifest.ttl krakle.ttl krakle.so; do
        [ -f "$bundle/$file" ] || fail "$bundle/$file not installed"
    done
    [ "$(find "$dir/dest" -type f | wc -l)" -eq 3 ] || fail "install wrote more than the bundle: $(find "$dir/dest" -type f)"
    LV2_PATH="$dir/dest$LV2_INSTALL_DIR:/usr/lib/lv2" lv2info "$CONTROLS" | grep -q "Bundle: *file://$bundle/" ||
        fail "lv2info does not find the installed bundle"
    ;;
pd_matches_zthost)
    # Six krakle~ fed Gain 0.7 as a number, Range and Sparse as signals from
    # arrays: A seed 1, B seed 9, C seed 3 then "seed 1", D and E seed 0; F
    # only creation arguments. writesf~ records A, A's two signal inputs, B to F.
    cat >krakle-test.pd <<PATCH
#N canvas 0 50 900 600 12;
#X obj 10 10 loadbang;
#X obj 10 40 t b b b b b b;
#X msg 400 70 read -resize $inputs/inputs3.wav g rng sp;
#X obj 400 100 soundfiler;
#X obj 700 10 table g;
#X obj 700 40 table rng;
#X obj 700 70 table sp;
#X msg 300 100 0.7;
#X msg 250 130 seed 1;
#X msg 200 160 open -bytes 4 pd.wav \, start;
#X msg 150 190 bang;
#X msg 100 220 \; pd dsp 1;
#X obj 150 250 tabplay~ rng;
#X obj 300 250 tabplay~ sp;
#X obj 10 320 krakle~ 3 0 0 1;
#X obj 150 320 krakle~ 0 0 0 9;
#X obj 290 320 krakle~ 0 0 0 3;
#X obj 430 320 krakle~ 0 0 0 0;
#X obj 570 320 krakle~ 0 0 0;
#X obj 710 320 krakle~ 0.7 2.5 0.4 1;
#X obj 10 450 writesf~ 8;
#X obj 10 100 delay 300;
#X msg 10 400 stop \; pd quit;
#X connect 0 0 1 0;
#X connect 1 5 2 0;
#X connect 2 0 3 0;
#X connect 1 4 7 0;
#X connect 7 0 14 0;
#X connect 7 0 15 0;
#X connect 7 0 16 0;
#X connect 7 0 17 0;
#X connect 7 0 18 0;
#X connect 1 3 8 0;
#X connect 8 0 16 0;
#X connect 1 2 9 0;
#X connect 9 0 20 0;
#X connect 1 1 10 0;
#X connect 10 0 12 0;
#X connect 10 0 13 0;
#X connect 1 0 11 0;
#X connect 1 0 21 0;
#X connect 21 0 22 0;
#X connect 22 0 20 0;
#X connect 12 0 14 1;
#X connect 12 0 15 1;
#X connect 12 0 16 1;
#X connect 12 0 17 1;
#X connect 12 0 18 1;
#X connect 13 0 14 2;
#X connect 13 0 15 2;
#X connect 13 0 16 2;
#X connect 13 0 17 2;
#X connect 13 0 18 2;
#X connect 14 0 20 0;
#X connect 12 0 20 1;
#X connect 13 0 20 2;
#X connect 15 0 20 3;
#X connect 16 0 20 4;
#X connect 17 0 20 5;
#X connect 18 0 20 6;
#X connect 19 0 20 7;
PATCH
    timeout 120 pd -nogui -noaudio -batch -r 48000 -path "$PD_DIR" -open krakle-test.pd >pd.log 2>&1 ||
        { cat pd.log; fail "pd failed"; }
    if grep -qi 'error\|couldn.t create' pd.log; then cat pd.log; fail "pd reported an error"; fi
    [ -f pd.wav ] || { cat pd.log; fail "pd wrote no file"; }
    "$SIGNALS" split pd.wav .
    m=$(frames pd.wav)
    [ "$m" -ge 9600 ] || fail "pd recorded only $m frames"
    # The inputs must have reached A (not silence), or the comparison proves little.
    if "$ZTHOST" stats 2.wav | grep -q ' peak 0 '; then fail "A's Range input was silent"; fi
    zthost_render zthost-a.wav "$m" 0.7 2.wav 3.wav
    same 1.wav zthost-a.wav
    same 5.wav 1.wav   # "seed 1" restarts C's sequence at state 1
    differ 4.wav 1.wav # B, seed 9
    differ 6.wav 7.wav # D and E, both seed 0
    differ 6.wav 1.wav
    zthost_render zthost-f.wav "$m" 0.7 2.5 0.4
    same 8.wav zthost-f.wav
    ;;
pd_bad_input)
    # A non-numeric argument takes its default (with a message); seeds beyond
    # the range clamp: X [krakle~ foo] given "seed 1e+12" equals Y at seed 16777216.
    cat >bad.pd <<PATCH
#N canvas 0 50 600 400 12;
#X obj 10 10 loadbang;
#X obj 10 40 t b b b;
#X msg 200 70 seed 1e+12;
#X msg 100 100 open -bytes 4 bad.wav \, start;
#X msg 10 130 \; pd dsp 1;
#X obj 200 160 krakle~ foo;
#X obj 350 160 krakle~ 0.5 0.5 0.4 16777216;
#X obj 10 250 writesf~ 2;
#X obj 10 70 delay 50;
#X msg 10 200 stop \; pd quit;
#X connect 0 0 1 0;
#X connect 1 2 2 0;
#X connect 2 0 5 0;
#X connect 1 1 3 0;
#X connect 3 0 7 0;
#X connect 1 0 4 0;
#X connect 1 0 8 0;
#X connect 8 0 9 0;
#X connect 9 0 7 0;
#X connect 5 0 7 0;
#X connect 6 0 7 1;
PATCH
    timeout 120 pd -nogui -noaudio -batch -r 48000 -path "$PD_DIR" -open bad.pd >pd.log 2>&1 ||
        { cat pd.log; fail "pd failed"; }
    grep -q 'krakle~: argument 1 is not a number' pd.log || { cat pd.log; fail "no message for the argument"; }
    if grep -qi "couldn't create" pd.log; then cat pd.log; fail "krakle~ refused its arguments"; fi
    "$SIGNALS" split bad.wav .
    same 1.wav 2.wav
    if "$ZTHOST" stats 1.wav | grep -q ' peak 0 '; then fail "krakle~ foo was silent"; fi
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS $case_name"
