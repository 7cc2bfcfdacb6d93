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

# jalv on a JACK server of the case's own. jack_start starts `jackd -d dummy`
# (48 kHz, blocks of $block frames) under a name no other case or user shares, and waits
# until it answers; jalv_start URI [JALV OPTION...] runs jalv on it as client
# kj, its console fed from a pipe: jalv_say LINE types a command. probe_start
# NAME PROBE-OPTION... records with krakle_jack_probe into NAME.wav and
# NAME.log (see JackProbe.cpp) and returns once it records; probe_wait waits
# for it and leaves the xruns it saw in probe_xruns. jack_stop, also run on every exit,
# closes jalv's console, then ends jalv and jackd by pid.
# Blocks of 256 (5.3 ms): with blocks of 64 a machine of two cores, jackd
# and three clients on it, overran in every run now and then.
block=256
jack_pid=""
jalv_pid=""
probe_pid=""
stop_pid() {
    local pid="$1" waited=0
    [ -n "$pid" ] || return 0
    while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt "${2:-0}" ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    kill "$pid" 2>/dev/null || true
    waited=0
    while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 30 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
jalv_stop() {
    exec 3>&- || true
    stop_pid "$jalv_pid" 30  # jalv quits at the end of its console input
    jalv_pid=""
}
jack_stop() {
    stop_pid "$probe_pid"
    probe_pid=""
    jalv_stop
    stop_pid "$jack_pid"
    jack_pid=""
}
jack_start() {
    export JACK_DEFAULT_SERVER="krakle-$case_name-$$" JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
    trap jack_stop EXIT
    trap 'exit 1' TERM INT HUP  # so that the EXIT trap runs on those too
    jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p "$block" >jackd.log 2>&1 &
    jack_pid=$!
    local tries=0
    until timeout 5 jack_lsp >/dev/null 2>&1; do
        kill -0 "$jack_pid" 2>/dev/null || { cat jackd.log; fail "jackd did not start"; }
        tries=$((tries + 1))
        [ "$tries" -lt 100 ] || { cat jackd.log; fail "jackd did not answer"; }
        sleep 0.1
    done
}
jalv_start() {
    rm -f console
    mkfifo console
    ${JALV_WRAPPER:-} jalv -n kj -x "${@:2}" "$1" <console >jalv.log 2>&1 &
    jalv_pid=$!
    exec 3>console
}
jalv_say() {
    kill -0 "$jalv_pid" 2>/dev/null || { cat jalv.log; fail "jalv exited before: $1"; }
    echo "$1" >&3
}
probe_start() {
    local name="$1"
    timeout 60 "$JACK_PROBE" --out "$name.wav" --log "$name.log" "${@:2}" >"$name.out" 2>&1 &
    probe_pid=$!
    local tries=0
    until grep -q '^recording$' "$name.out"; do
        kill -0 "$probe_pid" 2>/dev/null || { cat "$name.out" jalv.log; fail "the probe did not record"; }
        tries=$((tries + 1))
        [ "$tries" -lt 300 ] || { cat "$name.out" jalv.log; fail "the probe did not start recording"; }
        sleep 0.05
    done
}
probe_wait() {
    local name="$1" status=0
    wait "$probe_pid" || status=$?
    probe_pid=""
    [ "$status" -eq 0 ] || { cat "$name.out" jalv.log; fail "the probe failed (exit $status)"; }
    probe_xruns=$(sed -n 's/^xruns //p' "$name.out")
    [ -n "$probe_xruns" ] || fail "the probe counted no xruns: $(cat "$name.out")"
}
# without_xruns RUN ARG...: RUN, a function that starts jalv, records and
# stops jalv, until a recording in it sees no xrun. A plug-in too slow for
# its blocks overruns in every run; a busy machine or a virtual one now and
# then (jackd.log then shows the dummy driver itself waking late, "JackTimedDriver::Process
# XRun"), so five runs with xruns fail the case, and fewer are retried.
without_xruns() {
    local attempt
    for attempt in 1 2 3 4 5; do
        probe_xruns=0
        "$@"
        [ "$probe_xruns" -ne 0 ] || return 0
        echo "$1: $probe_xruns xruns in run $attempt"
    done
    fail "$1: xruns in every run"
}
# timeline_matches NAME CHANNEL REF...: the rolling cycles of the recording
# against the references, as "OFFSET FRAME MATCH" lines (FormatTestSignals.cpp).
timeline_matches() { "$SIGNALS" timeline "$1.wav" "$1.log" "${@:2}"; }
# The run of matches, in order, with repeats squeezed: "1 2 3" for three
# settings that followed each other on block boundaries.
match_runs() { awk '{ print $3 }' | uniq | tr '\n' ' ' | sed 's/ $//'; }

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
        grep -A3 'Optional Features:' <<<"$info" | grep -q 'http://lv2plug.in/ns/lv2core#hardRTCapable' ||
            fail "$uri does not declare hardRTCapable"
        grep -q $'^\tAuthor: *The Krakle developers$' <<<"$info" || fail "$uri names no maintainer"
    done
    seed_line="4 seed Seed 0.000000 999.000000 0.000000"
    controls_lines="0 gain Gain 0.000000 1.000000 0.500000
1 range Range 0.000000 1.000000 0.500000
2 sparse Sparse 0.000000 1.500000 0.400000"
    level_line="5 level Level -60.000000 12.000000 0.000000
6 latency Latency 0.000000 0.000000 -"
    switches_lines="enabled Enabled 0.000000 1.000000 1.000000
overs Allow 0.000000 1.000000 0.000000"
    expected_per_sample="0 gain Gain - - -
1 range Range - - -
2 sparse Sparse - - -
3 out Out - - -
$seed_line"
    expected_controls="$controls_lines
3 out Out - - -
$seed_line
$level_line
7 position Position - - -
8 follow Follow 0.000000 1.000000 1.000000
$(paste -d' ' <(printf '9\n10\n') <(echo "$switches_lines"))"
    expected_stereo="$controls_lines
3 out_l Out - - -
$seed_line
$level_line
7 out_r Out - - -
8 position Position - - -
9 follow Follow 0.000000 1.000000 1.000000
$(paste -d' ' <(printf '10\n11\n') <(echo "$switches_lines"))"
    [ "$(port_table "$PER_SAMPLE")" = "$expected_per_sample" ] ||
        fail "per-sample ports: $(port_table "$PER_SAMPLE")"
    [ "$(port_table "$CONTROLS")" = "$expected_controls" ] ||
        fail "controls ports: $(port_table "$CONTROLS")"
    [ "$(port_table "$STEREO")" = "$expected_stereo" ] ||
        fail "stereo ports: $(port_table "$STEREO")"
    # The per-sample inputs are control voltages; the DAW plug-ins state their
    # latency (none) and take the host's bypass.
    for port in 0 1 2; do
        lv2info "$PER_SAMPLE" | grep -A2 $'^\tPort '"$port:" | grep -q 'lv2core#CVPort' || fail "per-sample port $port is not CV"
    done
    for uri in "$CONTROLS" "$STEREO"; do
        lv2info "$uri" | grep -A6 $'^\tPort 6:' | grep -q 'Designation: *http://lv2plug.in/ns/lv2core#latency' ||
            fail "$uri: port 6 is not the latency"
        lv2info "$uri" | grep -A5 $'^\t\tSymbol: *enabled' | grep -q 'Designation: *http://lv2plug.in/ns/lv2core#enabled' ||
            fail "$uri: enabled is not the bypass"
    done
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
    # The bundle against the LV2 standard's own bundles only (its
    # vocabularies, and the rdf, owl and doap ones of schemas.lv2): other
    # plug-ins installed beside them (Ardour's, x42's, a user's) are not ours
    # to judge, and their errors must not fail this test.
    schemas=()
    for bundle in $LV2_STANDARD_BUNDLES; do
        [ -f "$LV2_STANDARD_DIR/$bundle.lv2/manifest.ttl" ] || fail "no $LV2_STANDARD_DIR/$bundle.lv2 (the LV2 standard, lv2-dev)"
        mapfile -t -O "${#schemas[@]}" schemas < <(find "$LV2_STANDARD_DIR/$bundle.lv2" -name '*.ttl' | sort)
    done
    sord_validate "${schemas[@]}" "$BUILD_DIR"/lv2/krakle.lv2/*.ttl >validate.log 2>&1 ||
        { cat validate.log; fail "sord_validate found errors"; }
    grep -q '^Found 0 errors' validate.log || { cat validate.log; fail "sord_validate did not say 0 errors"; }
    if grep -qi warning validate.log; then cat validate.log; fail "sord_validate warned"; fi
    ;;
lv2file_blocks_match_zthost)
    # Krakle in blocks of 37 (chunks and remainders) and 4096: zthost's samples.
    zthost_render zthost.wav "$n" 0.3 0.8 0.9
    for block in 37 4096; do
        lv2file -i "$inputs/silence.wav" -o "lv2file-$block.wav" -b "$block" --ignore-clipping \
            -p seed:1 -p gain:0.3 -p range:0.8 -p sparse:0.9 "$CONTROLS" >/dev/null
        same "lv2file-$block.wav" zthost.wav
    done
    ;;
lv2file_controls_match_zthost)
    # settings: lv2file parameters | zthost constants (the plug-in's defaults
    # where none is set; NaN takes the default, values out of range are clamped)
    while IFS='|' read -r parameters constants; do
        read -r gain range sparse <<<"$constants"
        name=$(tr ' :' '_=' <<<"$parameters")
        # shellcheck disable=SC2086
        lv2file -i "$inputs/silence.wav" -o "lv2file$name.wav" --ignore-clipping -p seed:1 -p overs:1 $parameters \
            "$CONTROLS" >/dev/null
        zthost_render "zthost$name.wav" "$n" "$gain" "$range" "$sparse"
        same "lv2file$name.wav" "zthost$name.wav"
    done <<'TABLE'
-p gain:0.3 -p range:0.8 -p sparse:0.9|0.3 0.8 0.9
-p gain:1 -p range:1 -p sparse:1.5|1 1 1.5
|0.5 0.5 0.4
-p gain:nan -p range:nan -p sparse:nan|0.5 0.5 0.4
-p gain:10 -p range:10 -p sparse:7|1 1 1.5
-p gain:-0.5 -p range:-inf -p sparse:inf|0 0 1.5
TABLE
    # Without overs (the default) the samples are zthost's through the limit,
    # in both DAW plug-ins: Sparse 1.32 has peaks of 4 in 48000 frames.
    "$SIGNALS" pad "$inputs/silence.wav" silence48k.wav 28000
    zthost_render peaks.wav 48000 1 1 1.32
    "$ZTHOST" stats peaks.wav | grep -q 'beyond +-1 (clips) [1-9]' || fail "no peaks to limit: $("$ZTHOST" stats peaks.wav)"
    "$SIGNALS" limit peaks.wav peaks-limited.wav
    for uri in "$CONTROLS" "$STEREO"; do
        lv2file -i silence48k.wav -o limited.wav --ignore-clipping -p seed:1 \
            -p gain:1 -p range:1 -p sparse:1.32 "$uri" >/dev/null
        if [ "$uri" = "$STEREO" ]; then
            mkdir limited && "$SIGNALS" split limited.wav limited && mv limited/1.wav limited.wav
        fi
        same limited.wav peaks-limited.wav
    done
    ;;
lv2_seeds)
    run() { lv2file -i "$inputs/silence.wav" -o "$1" -p seed:"$2" "$CONTROLS" >/dev/null; }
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
lv2_valgrind)
    # Both DAW plug-ins under valgrind in lv2file, in blocks of 37 with the
    # level ramp, the limit and the bypass fade at work: no memory error, and
    # no leak from our code (lv2file leaks blocks of its own, never through
    # krakle.so).
    for uri in "$CONTROLS" "$STEREO"; do
        valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect,possible \
            --errors-for-leak-kinds=none --num-callers=30 --log-file=valgrind.log \
            lv2file -i "$inputs/silence.wav" -o valgrind.wav -b 37 --ignore-clipping -p seed:1 \
            -p gain:1 -p range:1 -p sparse:1.32 -p level:-3 -p enabled:0 "$uri" >/dev/null ||
            { cat valgrind.log; fail "valgrind found errors in $uri"; }
        if grep -q 'krakle' valgrind.log; then cat valgrind.log; fail "valgrind reported on our code in $uri"; fi
    done
    "$ZTHOST" stats valgrind.wav | grep -q '2 channels\|channel 2' || fail "no stereo file: $("$ZTHOST" stats valgrind.wav)"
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
lv2_user_copy)
    # A user's copy in ~/.lv2 beside the package's in /usr/lib/lv2, in lilv's
    # default order (~/.lv2 first): which one a lilv host loads. lilv takes
    # the higher version of a plug-in, and of equal versions the first on
    # the path, so an older user copy gives way to an upgraded package but
    # one of the package's own version hides it (README: remove the copy).
    # user copy's version | the copy lilv loads
    minor=$(sed -n 's/^ *lv2:minorVersion \([0-9]*\) ;$/\1/p' "$BUILD_DIR/lv2/krakle.lv2/manifest.ttl" | sort -u)
    micro=$(sed -n 's/^ *lv2:microVersion \([0-9]*\) ;$/\1/p' "$BUILD_DIR/lv2/krakle.lv2/manifest.ttl" | sort -u)
    [ -n "$minor" ] && [ -n "$micro" ] || fail "no version in the bundle's manifest"
    while read -r copy_minor copy_micro loaded; do
        rm -rf user system && mkdir -p user/.lv2 system
        cp -r "$BUILD_DIR/lv2/krakle.lv2" system/
        cp -r "$BUILD_DIR/lv2/krakle.lv2" user/.lv2/
        sed -i -e "s/lv2:minorVersion $minor ;/lv2:minorVersion $copy_minor ;/" \
               -e "s/lv2:microVersion $micro ;/lv2:microVersion $copy_micro ;/" user/.lv2/krakle.lv2/manifest.ttl
        case $loaded in user) want="$dir/user/.lv2/krakle.lv2/" ;; *) want="$dir/system/krakle.lv2/" ;; esac
        for uri in "$PER_SAMPLE" "$CONTROLS" "$STEREO"; do
            got=$(LV2_PATH="$dir/user/.lv2:$dir/system" lv2info "$uri" 2>/dev/null | sed -n 's/^[[:space:]]*Bundle:[[:space:]]*file:\/\///p')
            [ "$got" = "$want" ] ||
                fail "user copy $copy_minor.$copy_micro beside the package's $minor.$micro: lilv loads '$got', not the $loaded copy"
        done
        echo "user copy $copy_minor.$copy_micro beside the package's $minor.$micro: lilv loads the $loaded copy"
    done <<TABLE
$minor $micro user
$((minor - 1)) $micro package
$minor $((micro + 1)) user
TABLE
    ;;
dpf_install)
    # cmake --install of the vst3 and clap components, into DESTDIR: both
    # bundles with their binaries, both .clap files, nothing else.
    DESTDIR="$dir/dest" cmake --install "$BUILD_DIR" --component vst3 >/dev/null
    DESTDIR="$dir/dest" cmake --install "$BUILD_DIR" --component clap >/dev/null
    for name in krakle krakle-stereo; do
        [ -f "$dir/dest$VST3_INSTALL_DIR/$name.vst3/Contents/x86_64-linux/$name.so" ] || fail "$name.vst3 not installed"
        [ -f "$dir/dest$CLAP_INSTALL_DIR/$name.clap" ] || fail "$name.clap not installed"
    done
    [ "$(find "$dir/dest" -type f | wc -l)" -eq 4 ] || fail "install wrote more than the plug-ins: $(find "$dir/dest" -type f)"
    ;;
ecasound_matches_zthost)
    # ecasound 2.9 sets every control it is not given to 0 (the plug-in's
    # defaults do not count), so every line lists the controls in port order
    # up to the bypass: gain, range, sparse, seed, level, latency (an output
    # ecasound lists too: any value), follow, enabled (1: playing); Allow
    # overs, the last, is left to ecasound's 0, so the limit holds. It passes no transport. Its output writer clips to +-1
    # (NaN to +1) and flushes subnormals; zthost's samples get the same rule.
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
0.3,0.8,0.9,1,0,0,0,1|0.3 0.8 0.9
0.5,0.5,0.4,1,0,0,1,1|0.5 0.5 0.4
10,10,7,1,0,0,0,1|1 1 1.5
TABLE
    # Limited by default: Sparse 1.32 peaks at 4 in its first second; halved
    # after the plug-in (-ea:50, exact), a limited peak leaves as 0.5, one
    # let through (overs on) reaches ecasound's clip at 1.
    eca 1 -i null -o:limited.wav -elv2:"$CONTROLS,1,1,1.32,1,0,0,0,1" -ea:50 -t:1
    "$ZTHOST" stats limited.wav | grep -q 'peak 0.5 ' || fail "ecasound's Krakle is not limited: $("$ZTHOST" stats limited.wav)"
    eca 1 -i null -o:overs.wav -elv2:"$CONTROLS,1,1,1.32,1,0,0,0,1,1" -ea:50 -t:1
    "$ZTHOST" stats overs.wav | grep -q 'peak 1 ' || fail "overs on did not let the peaks through: $("$ZTHOST" stats overs.wav)"
    # The bare plug-in: every control 0, so Gain 0 and bypassed: silence.
    eca 1 -i null -o:bare.wav -elv2:"$CONTROLS" -t:0.1
    "$ZTHOST" stats bare.wav | grep -q 'peak 0 ' || fail "the bare line is not silent: $("$ZTHOST" stats bare.wav)"
    # Stereo: Out L is the mono sequence at the same seed, Out R another.
    eca 2 -i null -o:stereo.wav -elv2:"$STEREO,0.3,0.8,0.9,1,0,0,0,1" -t:0.5
    mkdir stereo && "$SIGNALS" split stereo.wav stereo
    same stereo/1.wav eca-0.3_0.8_0.9_1_0_0_0_1.wav
    differ stereo/2.wav stereo/1.wav
    ;;
gstreamer_matches_zthost)
    # GStreamer's lv2 element as a source: every on/off control starts off
    # there whatever the bundle says, so Allow overs is off and the limit
    # holds; Enabled is an integer control, so its default of 1 counts. The
    # samples are zthost's through the limit, in Krakle and in Krakle
    # Stereo's left channel (its right one another sequence). Its registry
    # is the case's own, so the user's is never touched.
    export GST_REGISTRY="$dir/registry.bin"
    gst() {
        local element="$1" channels="$2" out="$3"
        timeout 60 gst-launch-1.0 -q "$element" num-buffers=47 "${@:4}" ! \
            "audio/x-raw,format=F32LE,rate=48000,channels=$channels" ! wavenc ! filesink location="$out" \
            >gst.log 2>&1 || { cat gst.log; fail "gst-launch-1.0 $element"; }
    }
    zthost_render peaks.wav 48000 1 1 1.32
    "$SIGNALS" limit peaks.wav peaks-limited.wav
    gst urn-krakle-lv2-krakle-controls 1 mono.wav seed=1 gain=1 range=1 sparse=1.32
    [ "$(frames mono.wav)" -eq 48128 ] || fail "GStreamer wrote $(frames mono.wav) frames, not 48128"
    "$SIGNALS" cut mono.wav mono48k.wav 0 48000
    same mono48k.wav peaks-limited.wav
    gst urn-krakle-lv2-krakle-stereo 2 stereo.wav seed=1 gain=1 range=1 sparse=1.32
    "$SIGNALS" cut stereo.wav stereo48k.wav 0 48000
    mkdir stereo && "$SIGNALS" split stereo48k.wav stereo
    same stereo/1.wav peaks-limited.wav
    differ stereo/2.wav stereo/1.wav
    # Overs switched on lets the peaks through.
    gst urn-krakle-lv2-krakle-controls 1 overs.wav seed=1 gain=1 range=1 sparse=1.32 overs=true
    "$SIGNALS" cut overs.wav overs48k.wav 0 48000
    same overs48k.wav peaks.wav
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
jalv_controls_on_block_boundaries)
    # Krakle at seed 1, following the transport from frame 0: every cycle is
    # zthost's at the same frames. Gain, then Sparse change through jalv's
    # console (by symbol, then by index): each cycle is wholly one setting,
    # and the settings follow each other, so each change lands on a block start.
    run() {
        jalv_start "$CONTROLS" -c seed=1
        probe_start rec --frames 48000 --record kj:out --at 0 start
        sleep 0.25
        jalv_say "gain = 0.3"
        sleep 0.25
        jalv_say "set 2 0.9"
        probe_wait rec
        jalv_stop
    }
    jack_start
    without_xruns run
    zthost_render a.wav 48000 0.5 0.5 0.4
    zthost_render b.wav 48000 0.3 0.5 0.4
    zthost_render c.wav 48000 0.3 0.5 0.9
    timeline_matches rec 1 a.wav b.wav c.wav >matches.txt
    runs=$(match_runs <matches.txt)
    [ "$runs" = "1 2 3" ] || fail "the cycles matched zthost's settings as \"$runs\", not \"1 2 3\""
    [ "$(wc -l <matches.txt)" -ge $((38400 / block)) ] || fail "only $(wc -l <matches.txt) rolling cycles"
    ;;
jalv_seed_next_block)
    # Krakle at seed 2, switched to seed 1 through the console. Running free
    # (follow off): from a block start on, the samples are seed 1's sequence
    # from its start, zthost's. Following the rolling transport: from a block
    # start on, seed 1's sequence at the timeline frames, and none before.
    free() {
        jalv_start "$CONTROLS" -c seed=2 -c follow=0
        probe_start free --frames 36000 --record kj:out
        sleep 0.3
        jalv_say "seed = 1"
        probe_wait free
        jalv_stop
    }
    follow() {
        jalv_start "$CONTROLS" -c seed=2
        probe_start follow --frames 36000 --record kj:out --at 0 start
        sleep 0.3
        jalv_say "seed = 1"
        probe_wait follow
        jalv_stop
    }
    zthost_render ref.wav 96000 0.5 0.5 0.4
    jack_start
    without_xruns free
    onset=$("$SIGNALS" onset free.wav ref.wav)
    [ "$onset" -gt 0 ] || fail "the free-running recording is not seed 1's sequence from a point on (onset $onset)"
    [ $((onset % block)) -eq 0 ] || fail "seed 1 started at frame $onset, not at a block start"
    without_xruns follow
    timeline_matches follow 1 ref.wav >matches.txt
    runs=$(match_runs <matches.txt)
    [ "$runs" = "0 1" ] || fail "following the timeline, the cycles matched seed 1's as \"$runs\", not \"0 1\""
    ;;
jalv_state_restores_seed)
    # A session's state as lilv saved it with the bundle before Allow overs
    # (a folder with manifest.ttl and state.ttl: seed 1, Gain 1, Range 1,
    # Sparse 1.32 and the old "limit" port off), restored by jalv -l: from the
    # first cycle on, Krakle plays seed 1's samples at the timeline frames,
    # limited (the old port is gone, Allow overs keeps its default). Then a
    # user's preset saved the same way (a bundle of its own on LV2_PATH: seed
    # 1, "limit" off too), chosen on jalv's console while seed 2 plays: seed
    # 1 from the next block on.
    mkdir -p session bundles/presets.lv2
    ports() {
        local symbol value sep=""
        printf '\tlv2:port'
        while read -r symbol value; do
            printf '%s [\n\t\tlv2:symbol "%s" ;\n\t\tpset:value %s\n\t]' "$sep" "$symbol" "$value"
            sep=" ,"
        done
        printf ' .\n'
    }
    prefixes='@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
'
    printf '%s\n<state.ttl>\n\ta pset:Preset ;\n\tlv2:appliesTo <%s> ;\n\trdfs:seeAlso <state.ttl> .\n' \
        "$prefixes" "$CONTROLS" >session/manifest.ttl
    { printf '%s\n<>\n\ta pset:Preset ;\n\tlv2:appliesTo <%s> ;\n\trdfs:label "A session" ;\n' "$prefixes" "$CONTROLS"
      ports <<<$'gain 1.0\nrange 1.0\nsparse 1.32\nseed 1.0\nlevel 0.0\nlimit 0.0\nfollow 1.0'; } >session/state.ttl
    printf '%s\n<urn:krakle:test:seed-one>\n\ta pset:Preset ;\n\tlv2:appliesTo <%s> ;\n\trdfs:seeAlso <seed-one.ttl> .\n' \
        "$prefixes" "$CONTROLS" >bundles/presets.lv2/manifest.ttl
    { printf '%s\n<urn:krakle:test:seed-one>\n\ta pset:Preset ;\n\tlv2:appliesTo <%s> ;\n\trdfs:label "Seed one" ;\n' \
          "$prefixes" "$CONTROLS"
      ports <<<$'seed 1.0\nlimit 0.0'; } >bundles/presets.lv2/seed-one.ttl
    restored() {
        jalv_start "$CONTROLS" -l session
        probe_start restored --frames 48000 --record kj:out --at 0 start
        probe_wait restored
        jalv_stop
    }
    preset() {
        LV2_PATH="$dir/bundles:$LV2_PATH" jalv_start "$CONTROLS" -c seed=2
        probe_start preset --frames 36000 --record kj:out --at 0 start
        sleep 0.3
        jalv_say presets  # jalv 1.6.6 finds a preset among those it has listed
        jalv_say "preset urn:krakle:test:seed-one"
        jalv_say controls
        probe_wait preset
        jalv_stop
    }
    zthost_render peaks.wav 96000 1 1 1.32
    "$SIGNALS" limit peaks.wav peaks-limited.wav
    zthost_render ref.wav 48000 0.5 0.5 0.4
    jack_start
    without_xruns restored
    grep -q '^seed = 1\.' jalv.log || { cat jalv.log; fail "jalv did not restore the seed"; }
    timeline_matches restored 1 peaks-limited.wav >matches.txt
    runs=$(match_runs <matches.txt)
    [ "$runs" = "1" ] || fail "the restored state played \"$runs\", not seed 1's limited samples (\"1\")"
    # The recording held peaks the limit stopped: it reached full scale.
    "$ZTHOST" stats restored.wav | grep -q 'peak 1 ' || fail "no peak reached the limit: $("$ZTHOST" stats restored.wav)"
    without_xruns preset
    grep -q '^seed = 1\.' jalv.log || { cat jalv.log; fail "jalv did not apply the preset"; }
    timeline_matches preset 1 ref.wav >matches.txt
    runs=$(match_runs <matches.txt)
    [ "$runs" = "0 1" ] || fail "with the preset, the cycles matched seed 1's as \"$runs\", not \"0 1\""
    ;;
jalv_level_glides)
    # Krakle at seed 1 (overs on, so the samples are only scaled), following
    # the transport from frame 0; Level set to -20 dB on the console. The
    # cycles before it are zthost's at their frames; from a block start on,
    # the level glides over 960 frames (20 ms at 48 kHz: 3.75 cycles of 256,
    # so four cycles match neither), and then every cycle is zthost's times
    # the factor of -20 dB, to the bit.
    run() {
        jalv_start "$CONTROLS" -c seed=1 -c overs=1
        probe_start rec --frames 48000 --record kj:out --at 0 start
        sleep 0.3
        jalv_say "level = -20"
        probe_wait rec
        jalv_stop
    }
    zthost_render raw.wav 96000 0.5 0.5 0.4
    "$SIGNALS" scale raw.wav low.wav 0x1.9999999999997p-4  # DecibelFactor(-20)
    jack_start
    without_xruns run
    timeline_matches rec 1 raw.wav low.wav >matches.txt
    runs=$(match_runs <matches.txt)
    [ "$runs" = "1 0 2" ] || fail "the cycles matched 0 dB, neither and -20 dB as \"$runs\", not \"1 0 2\""
    gliding=$(grep -c ' 0$' matches.txt)
    [ "$gliding" -eq 4 ] || fail "$gliding cycles in the glide, not 4"
    # The host's bypass (lv2:enabled) to 0 the same way: four cycles fade,
    # then silence (+0), while the timeline goes on.
    bypass() {
        jalv_start "$CONTROLS" -c seed=1 -c overs=1
        probe_start bypass --frames 48000 --record kj:out --at 0 start
        sleep 0.3
        jalv_say "enabled = 0"
        probe_wait bypass
        jalv_stop
    }
    "$SIGNALS" pad "$inputs/silence.wav" silence.wav 76000
    without_xruns bypass
    timeline_matches bypass 1 raw.wav silence.wav >bypass.txt
    runs=$(match_runs <bypass.txt)
    [ "$runs" = "1 0 2" ] || fail "bypassed, the cycles matched the noise, neither and silence as \"$runs\", not \"1 0 2\""
    [ "$(grep -c ' 0$' bypass.txt)" -eq 4 ] || fail "$(grep -c ' 0$' bypass.txt) cycles in the fade, not 4"
    ;;
jalv_transport_same_frames)
    # Krakle Stereo at seed 1, following the transport that the probe moves:
    # play from 0, locate to 6000 while rolling, stop, locate to 3000 while
    # stopped, start, then loop back to 3000 twice. Every rolling cycle of
    # Out L is zthost's at its timeline frames, and Out R plays again
    # exactly what it played at those frames before.
    run() {
        jalv_start "$STEREO" -c seed=1
        probe_start rec --frames 40000 --record kj:out_l --record kj:out_r \
            --at 0 start --at 12000 locate:6000 --at 18000 stop --at 19200 locate:3000 \
            --at 20000 start --at 28000 locate:3000 --at 34000 locate:3000
        probe_wait rec
        jalv_stop
    }
    zthost_render ref.wav 24000 0.5 0.5 0.4
    jack_start
    without_xruns run
    timeline_matches rec 1 ref.wav >left.txt
    [ "$(match_runs <left.txt)" = "1" ] || fail "Out L is not zthost's at every rolling frame: $(grep -v ' 1$' left.txt | head -3)"
    [ "$(wc -l <left.txt)" -ge $((35200 / block)) ] || fail "only $(wc -l <left.txt) rolling cycles"
    timeline_matches rec 2 >right.txt
    if grep -q differs right.txt; then fail "Out R differs where it played before: $(grep differs right.txt | head -3)"; fi
    [ "$(grep -c same right.txt)" -ge $((16000 / block)) ] || fail "Out R played only $(grep -c same right.txt) cycles again"
    # The transport stood still at 3000 and rolled from each place it was sent to.
    grep -q ' stopped 3000 ' rec.log || fail "the transport never stood at 3000"
    for frame in 0 6000 3000; do
        grep -q " rolling $frame " rec.log || fail "the transport never rolled from $frame"
    done
    ;;
jalv_per_sample_fed)
    # Krakle CV in jalv, its Gain, Range and Sparse fed by the probe: the
    # three-channel input (NaN, infinities, -0 and subnormals among it) after
    # 4800 frames of its first frame held. jalv ran the plug-in from seed 1
    # for K samples before the feed reached it; the held part finds K in
    # zthost's render of the held values, and from there the whole
    # recording is zthost's render of the same inputs, bit for bit.
    run() {
        jalv_start "$PER_SAMPLE" -c seed=1
        probe_start rec --frames "$fed_frames" --record kj:out --feed feed.wav --to kj:gain --to kj:range --to kj:sparse
        probe_wait rec
        jalv_stop
    }
    held=4800
    "$SIGNALS" pad "$inputs/inputs3.wav" feed.wav "$held"
    fed_frames=$(frames feed.wav)
    "$SIGNALS" cut "$inputs/inputs3.wav" first.wav 0 1
    "$SIGNALS" pad first.wav held.wav 960000
    mkdir held && "$SIGNALS" split held.wav held
    zthost_render held-zthost.wav "$(frames held.wav)" held/1.wav held/2.wav held/3.wav
    jack_start
    without_xruns run
    "$SIGNALS" cut rec.wav rec-held.wav 0 "$held"
    k=$("$SIGNALS" find rec-held.wav held-zthost.wav "$held")
    [ "$k" -ge 0 ] || fail "the held part of the recording is not in zthost's first 20 s at seed 1"
    [ $((k % block)) -eq 0 ] || fail "the feed reached the plug-in $k samples in, not at a block start"
    "$SIGNALS" pad feed.wav padded.wav "$k"
    mkdir padded && "$SIGNALS" split padded.wav padded
    zthost_render padded-zthost.wav "$(frames padded.wav)" padded/1.wav padded/2.wav padded/3.wav
    "$SIGNALS" cut padded-zthost.wav zthost.wav "$k" "$fed_frames"
    same rec.wav zthost.wav
    ;;
jalv_valgrind)
    # Krakle in jalv under valgrind, its position port connected and the
    # transport moved: no memory error (valgrind's pace makes the cycles
    # late, so xruns do not count here), and the cycles that kept pace are
    # zthost's at their frames.
    jack_start
    JALV_WRAPPER="valgrind -q --error-exitcode=99 --leak-check=no --log-file=valgrind.log" \
        jalv_start "$CONTROLS" -c seed=1
    probe_start rec --timeout 90 --frames 24000 --record kj:out --at 0 start --at 12000 locate:6000
    probe_wait rec
    jalv_say "seed = 3"
    exec 3>&-
    waited=0
    while kill -0 "$jalv_pid" 2>/dev/null && [ "$waited" -lt 600 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    kill -0 "$jalv_pid" 2>/dev/null && fail "jalv under valgrind did not quit in 60 s"
    status=0
    wait "$jalv_pid" || status=$?
    jalv_pid=""
    [ "$status" -eq 0 ] || { cat valgrind.log jalv.log; fail "jalv under valgrind exited with $status"; }
    [ ! -s valgrind.log ] || { cat valgrind.log; fail "valgrind reported"; }
    zthost_render ref.wav 48000 0.5 0.5 0.4
    timeline_matches rec 1 ref.wav >matches.txt
    matched=$(grep -c ' 1$' matches.txt || true)
    [ "$matched" -ge $((6400 / block)) ] || fail "only $matched cycles under valgrind matched zthost"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS $case_name"
