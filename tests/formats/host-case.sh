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
STEREO=urn:krakle:lv2:krakle-stereo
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
# (the inputs hold NaN on purpose, so non-finite values are let through)
zthost_render() {
    "$ZTHOST" render "$MODULE" -o "$1" --frames "$2" --allow-nonfinite --set "Gain=$3" --set "Range=$4" --set "Sparse=$5" >/dev/null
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

# A Pd patch for pd -batch, built object by object into patch.pd: pd_object
# leaves the new object's index in $pd_last. pd_patch_start makes [loadbang]
# and two triggers it fires in turn: $load (set-up messages) and $start
# (start the sources); pd_record records signal outlets into tables with tabwrite~ from
# the first block and, once they are full, writes them as pd.wav (32-bit
# float, one channel per outlet) and quits. pd_run runs the patch, then splits
# pd.wav into 1.wav, 2.wav, ...
pd_frames=14400
pd_patch_start() {
    pd_count=0
    echo "#N canvas 0 50 900 600 12;" >patch.pd
    local bang
    pd_object "obj 10 10 loadbang"
    bang=$pd_last
    pd_object "obj 10 40 t b b b"
    pd_trigger=$pd_last
    pd_connect "$bang" 0 "$pd_trigger" 0
    pd_object "obj 200 10 t b"
    load=$pd_last
    pd_object "obj 100 10 t b"
    start=$pd_last
    pd_connect "$pd_trigger" 2 "$load" 0
    pd_connect "$pd_trigger" 1 "$start" 0
}
pd_object() {
    echo "#X $1;" >>patch.pd
    pd_last=$pd_count
    pd_count=$((pd_count + 1))
}
pd_connect() { echo "#X connect $1 $2 $3 $4;" >>patch.pd; }
pd_record() {
    local tables="" channel=1 outlet writer
    local record finish
    pd_object "msg 10 100 bang"
    record=$pd_last
    pd_connect "$start" 0 "$record" 0
    for outlet in "$@"; do
        pd_object "obj 700 400 table rec$channel $pd_frames"
        pd_object "obj 10 400 tabwrite~ rec$channel"
        writer=$pd_last
        pd_connect "$outlet" 0 "$writer" 0
        pd_connect "$record" 0 "$writer" 0
        tables="$tables rec$channel"
        channel=$((channel + 1))
    done
    local dsp delay write
    pd_object "msg 100 220 \\; pd dsp 1"
    dsp=$pd_last
    pd_connect "$pd_trigger" 0 "$dsp" 0
    # Logical time: the tables are full after pd_frames samples at 48 kHz.
    pd_object "obj 10 450 delay $(( pd_frames * 1000 / 48000 + 20 ))"
    delay=$pd_last
    pd_connect "$pd_trigger" 0 "$delay" 0
    pd_object "msg 10 480 write -bytes 4 -rate 48000 pd.wav$tables"
    write=$pd_last
    pd_connect "$delay" 0 "$write" 0
    pd_object "obj 10 510 soundfiler"
    finish=$pd_last
    pd_connect "$write" 0 "$finish" 0
    pd_object "msg 10 540 \\; pd quit"
    pd_connect "$finish" 0 "$pd_last" 0
}
pd_run() {
    timeout 120 pd -nogui -noaudio -batch -r 48000 -path "$PD_DIR" -open patch.pd >pd.log 2>&1 ||
        { cat pd.log; fail "pd failed"; }
    if grep -qi "couldn't create" pd.log; then cat pd.log; fail "pd could not create an object"; fi
    [ -f pd.wav ] || { cat pd.log; fail "pd wrote no file"; }
    "$SIGNALS" split pd.wav .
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
    for uri in "$PER_SAMPLE" "$CONTROLS" "$STEREO"; do
        info=$(lv2info "$uri") || fail "lv2info $uri"
        grep -q $'^\tClass: *Generator Plugin$' <<<"$info" || fail "$uri is not a generator"
        grep -q 'Optional Features: *http://lv2plug.in/ns/lv2core#hardRTCapable' <<<"$info" ||
            fail "$uri does not declare hardRTCapable"
        grep -q $'^\tAuthor: *The Krakle developers$' <<<"$info" || fail "$uri names no maintainer"
    done
    seed_line="4 seed Seed 0.000000 999.000000 0.000000"
    controls_lines="0 gain Gain 0.000000 1.000000 0.500000
1 range Range 0.000000 1.000000 0.500000
2 sparse Sparse 0.000000 1.500000 0.400000"
    shaping_lines="5 level Level -60.000000 12.000000 0.000000
6 limit Limit 0.000000 1.000000 1.000000"
    expected_per_sample="0 gain Gain - - -
1 range Range - - -
2 sparse Sparse - - -
3 out Out - - -
$seed_line"
    expected_controls="$controls_lines
3 out Out - - -
$seed_line
$shaping_lines
7 position Position - - -
8 follow Follow 0.000000 1.000000 1.000000"
    expected_stereo="$controls_lines
3 out_l Out - - -
$seed_line
$shaping_lines
7 out_r Out - - -
8 position Position - - -
9 follow Follow 0.000000 1.000000 1.000000"
    [ "$(port_table "$PER_SAMPLE")" = "$expected_per_sample" ] ||
        fail "per-sample ports: $(port_table "$PER_SAMPLE")"
    [ "$(port_table "$CONTROLS")" = "$expected_controls" ] ||
        fail "controls ports: $(port_table "$CONTROLS")"
    [ "$(port_table "$STEREO")" = "$expected_stereo" ] ||
        fail "stereo ports: $(port_table "$STEREO")"
    lv2info "$PER_SAMPLE" | grep -A2 $'^\tPort 0:' | grep -q 'lv2core#AudioPort' || fail "gain is not audio-rate"
    lv2info "$CONTROLS" | grep -A2 $'^\tPort 0:' | grep -q 'lv2core#ControlPort' || fail "gain is not a control"
    lv2info "$STEREO" | grep -A6 $'^\tPort 7:' | grep -q 'port-groups#right' || fail "out_r is not the right channel"
    # The factory presets, for both DAW plug-ins and not for the per-sample one.
    preset_names() {
        lv2info "$1" | awk '/^\tPresets:/ { on = 1; next } on && /^\t +[^ ]/ { sub(/^[ \t]+/, ""); print; next } { on = 0 }' |
            sort | tr '\n' ,
    }
    for uri in "$CONTROLS" "$STEREO"; do
        [ "$(preset_names "$uri")" = "Crackle,Hiss,Rain,Sparse clicks,White," ] || fail "$uri presets: $(preset_names "$uri")"
    done
    [ -z "$(preset_names "$PER_SAMPLE")" ] || fail "the per-sample plug-in lists presets: $(preset_names "$PER_SAMPLE")"
    ;;
lv2_metadata_valid)
    # The bundle against the LV2 schemas Debian ships (every .ttl under
    # /usr/lib/lv2, the rdf, owl and doap vocabularies of schemas.lv2 among them).
    mapfile -t schemas < <(find /usr/lib/lv2 -name '*.ttl' | sort)
    sord_validate "${schemas[@]}" "$BUILD_DIR"/lv2/krakle.lv2/*.ttl >validate.log 2>&1 ||
        { cat validate.log; fail "sord_validate found errors"; }
    grep -q '^Found 0 errors' validate.log || { cat validate.log; fail "sord_validate did not say 0 errors"; }
    if grep -qi warning validate.log; then cat validate.log; fail "sord_validate warned"; fi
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
        lv2file -i "$inputs/silence.wav" -o "lv2file$name.wav" --ignore-clipping -p seed:1 -p limit:0 $parameters \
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
    # The limit, on by default, holds the module's +-10 within full scale, in
    # both DAW plug-ins.
    for uri in "$CONTROLS" "$STEREO"; do
        lv2file -i "$inputs/silence.wav" -o limited.wav --ignore-clipping -p seed:1 \
            -p gain:10 -p range:10 -p sparse:7 "$uri" >/dev/null
        "$ZTHOST" stats limited.wav | grep -q 'peak 1 ' || fail "$uri: $("$ZTHOST" stats limited.wav)"
        if "$ZTHOST" stats limited.wav | grep -q 'beyond +-1 (clips) [1-9]'; then fail "$uri: samples beyond +-1"; fi
    done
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
    # The stereo plug-in, level and limit at work (blocks of 37: chunks and
    # remainders). Memory errors only: lv2file leaks blocks of its own, and
    # the run above checks the plug-in's instances for leaks.
    valgrind -q --error-exitcode=99 --leak-check=no --log-file=valgrind-stereo.log \
        lv2file -i "$inputs/silence.wav" -o valgrind-stereo.wav -b 37 --ignore-clipping -p seed:1 \
        -p gain:10 -p range:10 -p sparse:7 -p level:-3 "$STEREO" >/dev/null ||
        { cat valgrind-stereo.log; fail "valgrind found errors in the stereo plug-in"; }
    [ ! -s valgrind-stereo.log ] || { cat valgrind-stereo.log; fail "valgrind reported on the stereo plug-in"; }
    "$ZTHOST" stats valgrind-stereo.wav | grep -q '2 channels\|channel 2' || fail "no stereo file: $("$ZTHOST" stats valgrind-stereo.wav)"
    ;;
lv2_install)
    # cmake --install of the lv2 component, into DESTDIR: the whole bundle, and
    # lv2info finds the plug-ins there.
    DESTDIR="$dir/dest" cmake --install "$BUILD_DIR" --component lv2 >/dev/null
    bundle="$dir/dest$LV2_INSTALL_DIR/krakle.lv2"
    for file in manifest.ttl krakle.ttl presets.ttl krakle.so; do
        [ -f "$bundle/$file" ] || fail "$bundle/$file not installed"
    done
    [ "$(find "$dir/dest" -type f | wc -l)" -eq 4 ] || fail "install wrote more than the bundle: $(find "$dir/dest" -type f)"
    LV2_PATH="$dir/dest$LV2_INSTALL_DIR:/usr/lib/lv2" lv2info "$CONTROLS" | grep -q "Bundle: *file://$bundle/" ||
        fail "lv2info does not find the installed bundle"
    ;;
ecasound_matches_zthost)
    # ecasound 2.9 sets every control it is not given to 0 (the plug-in's
    # defaults do not count), so every line lists all seven controls: gain,
    # range, sparse, seed, level, limit, follow (it passes no transport). Its output writer clips to +-1 (NaN
    # to +1) and flushes subnormals; zthost's samples get the same rule.
    # From frame 0 on, bit for bit.
    eca() { ecasound -q -z:nodb -f:f32_le,"$1",48000 "${@:2}" >eca.log 2>&1 || { cat eca.log; fail "ecasound $*"; }; }
    while IFS='|' read -r controls constants; do
        read -r gain range sparse <<<"$constants"
        name=$(tr ',' '_' <<<"$controls")
        eca 1 -i null -o:"eca-$name.wav" -elv2:"$CONTROLS,$controls" -t:0.5
        [ "$(frames "eca-$name.wav")" -eq 24000 ] || fail "ecasound wrote $(frames "eca-$name.wav") frames, not 24000"
        zthost_render "zthost-$name.wav" 24000 "$gain" "$range" "$sparse"
        "$SIGNALS" ecasound "zthost-$name.wav" "zthost-$name-written.wav"
        same "eca-$name.wav" "zthost-$name-written.wav"
    done <<'TABLE'
0.3,0.8,0.9,1,0,0,0|0.3 0.8 0.9
0.5,0.5,0.4,1,0,1,1|0.5 0.5 0.4
10,10,7,1,0,1,0|10 10 7
TABLE
    # The bare plug-in: every control 0, so Gain 0 and silence.
    eca 1 -i null -o:bare.wav -elv2:"$CONTROLS" -t:0.1
    "$ZTHOST" stats bare.wav | grep -q 'peak 0 ' || fail "the bare line is not silent: $("$ZTHOST" stats bare.wav)"
    # Stereo: Out L is the mono sequence at the same seed, Out R another.
    eca 2 -i null -o:stereo.wav -elv2:"$STEREO,0.3,0.8,0.9,1,0,0,0" -t:0.5
    mkdir stereo && "$SIGNALS" split stereo.wav stereo
    same stereo/1.wav eca-0.3_0.8_0.9_1_0_0_0.wav
    differ stereo/2.wav stereo/1.wav
    # Per-sample: the three channels feed Gain, Range and Sparse; channel 1 is Out.
    eca 3 -i:"$inputs/inputs3.wav" -o:per-sample.wav -elv2:"$PER_SAMPLE,1"
    mkdir per-sample && "$SIGNALS" split per-sample.wav per-sample
    zthost_render zthost.wav "$n" "$inputs/gain.wav" "$inputs/range.wav" "$inputs/sparse.wav"
    "$SIGNALS" ecasound zthost.wav zthost-written.wav
    same per-sample/1.wav zthost-written.wav
    ;;
pd_matches_zthost)
    # Six krakle~ fed Gain 0.7 as a number, Range and Sparse as signals from
    # arrays: A seed 1, B seed 9, C seed 3 then "seed 1", D and E seed 0; F
    # only creation arguments. Recorded: A, A's two signal inputs, B to F.
    # (writesf~ would record every bit, but its writer thread races pd's exit
    # in batch mode; tables and soundfiler are synchronous.)
    pd_patch_start
    pd_object "msg 400 70 read -resize $inputs/inputs3.wav g rng sp"
    read=$pd_last
    pd_connect "$load" 0 "$read" 0
    pd_object "obj 400 100 soundfiler"
    pd_connect "$read" 0 "$pd_last" 0
    for name in g rng sp; do pd_object "obj 700 10 table $name"; done
    pd_object "msg 300 100 0.7"
    gain=$pd_last
    pd_connect "$load" 0 "$gain" 0
    pd_object "msg 150 190 bang"
    play=$pd_last
    pd_connect "$start" 0 "$play" 0
    pd_object "obj 150 250 tabplay~ rng"
    range=$pd_last
    pd_object "obj 300 250 tabplay~ sp"
    sparse=$pd_last
    pd_connect "$play" 0 "$range" 0
    pd_connect "$play" 0 "$sparse" 0
    objects=()
    for arguments in "3 0 0 1" "0 0 0 9" "0 0 0 3" "0 0 0 0" "0 0 0" "0.7 2.5 0.4 1"; do
        pd_object "obj 10 320 krakle~ $arguments"
        objects+=("$pd_last")
    done
    for object in "${objects[@]:0:5}"; do
        pd_connect "$gain" 0 "$object" 0
        pd_connect "$range" 0 "$object" 1
        pd_connect "$sparse" 0 "$object" 2
    done
    pd_object "msg 250 130 seed 1"
    seed=$pd_last
    pd_connect "$load" 0 "$seed" 0
    pd_connect "$seed" 0 "${objects[2]}" 0
    pd_record "${objects[0]}" "$range" "$sparse" "${objects[@]:1}"
    pd_run
    m=$(frames pd.wav)
    [ "$m" -eq "$pd_frames" ] || fail "pd recorded $m frames, not $pd_frames"
    # The inputs must have reached A (not silence), or the comparison proves little.
    if "$ZTHOST" stats 2.wav | grep -q ' peak 0 '; then fail "A's Range input was silent"; fi
    # The arrays feed krakle~ the file's channels unchanged; the recording
    # tables store -0, subnormals, infinities and NaN as +0, so zthost's
    # samples are compared as a table would record them.
    zthost_render zthost-a.wav "$m" 0.7 "$inputs/range.wav" "$inputs/sparse.wav"
    "$SIGNALS" pd-record zthost-a.wav zthost-a-recorded.wav
    same 1.wav zthost-a-recorded.wav
    same 5.wav 1.wav   # "seed 1" restarts C's sequence at state 1
    differ 4.wav 1.wav # B, seed 9
    differ 6.wav 7.wav # D and E, both seed 0
    differ 6.wav 1.wav
    zthost_render zthost-f.wav "$m" 0.7 2.5 0.4
    "$SIGNALS" pd-record zthost-f.wav zthost-f-recorded.wav
    same 8.wav zthost-f-recorded.wav
    ;;
pd_help_patch)
    # The help patch loads: every object in it is created.
    timeout 60 pd -nogui -noaudio -batch -path "$PD_DIR" -open "$PD_DIR/krakle~-help.pd" -send "pd quit" \
        >pd.log 2>&1 || { cat pd.log; fail "pd failed"; }
    if grep -qi "couldn't create\|error" pd.log; then cat pd.log; fail "the help patch does not load"; fi
    ;;
pd_bad_input)
    # A non-numeric argument takes its default and arguments past the fourth
    # are ignored, each with a message Pd can trace to the object (pd
    # finderror finds it); seeds beyond the range clamp: X [krakle~ foo]
    # given "seed 1e+12" equals Y at seed 16777216, and so does Z, Y with two
    # arguments more.
    while IFS='|' read -r arguments message; do
        printf '#N canvas 0 50 450 300 12;\n#X obj 10 10 krakle~ %s;\n' "$arguments" >traced.pd
        timeout 60 pd -nogui -noaudio -batch -path "$PD_DIR" -open traced.pd -send "pd finderror; pd quit" \
            >traced.log 2>&1 || { cat traced.log; fail "pd failed"; }
        grep -qx "error: krakle~: $message" traced.log || { cat traced.log; fail "no message for [krakle~ $arguments]"; }
        grep -A1 -x 'last trackable error:' traced.log | grep -qx "krakle~: $message" ||
            { cat traced.log; fail "the message of [krakle~ $arguments] names no object"; }
    done <<'TABLE'
foo|argument 1 is not a number; it takes its default 0.5
0.5 0.5 bar|argument 3 is not a number; it takes its default 0.4
0.5 0.5 0.4 1 7|1 extra creation argument ignored; it takes gain, range, sparse and seed
0.5 0.5 0.4 1 7 x|2 extra creation arguments ignored; it takes gain, range, sparse and seed
TABLE
    pd_patch_start
    pd_object "obj 200 160 krakle~ foo"
    x=$pd_last
    pd_object "obj 350 160 krakle~ 0.5 0.5 0.4 16777216"
    y=$pd_last
    pd_object "obj 500 160 krakle~ 0.5 0.5 0.4 16777216 7 8"
    z=$pd_last
    pd_object "msg 200 70 seed 1e+12"
    seed=$pd_last
    pd_connect "$load" 0 "$seed" 0
    pd_connect "$seed" 0 "$x" 0
    pd_record "$x" "$y" "$z"
    pd_run
    same 1.wav 2.wav
    same 3.wav 2.wav
    if "$ZTHOST" stats 1.wav | grep -q ' peak 0 '; then fail "krakle~ foo was silent"; fi
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS $case_name"
