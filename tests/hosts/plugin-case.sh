#!/usr/bin/env bash
# One case of the VST3 and CLAP plug-ins in our test hosts: plugin-case.sh CASE.
# The environment names the host (HOST, a command: under wine64 on win64),
# the plug-in files (MONO, STEREO), zthost and the native Module.ztp
# (ZTHOST, MODULE), the signal tool (SIGNALS, tests/formats) and the work
# folder (WORK), and for the factory presets the list they come from
# (PRESETS, presets.json). Every render is compared with zthost render of
# Module.ztp, bit for bit, or with the plug-in's own render at the same
# values. Exit 0 when the case holds.
set -euo pipefail
case_name="$1"
# The plug-ins' parameters, by name.
GAIN=Gain RANGE=Range SPARSE=Sparse SEED=Seed LEVEL=Level FOLLOW="Follow timeline" OVERS="Allow overs"

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in "$ZTHOST" "$MODULE" "$SIGNALS"; do
    [ -e "$tool" ] || fail "$tool is missing: these cases compare with the native build's zthost (cmake --build --preset native)"
done
same() { "$ZTHOST" diff "$1" "$2" >/dev/null || fail "$1 and $2 differ: $("$ZTHOST" diff "$1" "$2" | tail -3)"; }
differ() {
    local status=0
    "$ZTHOST" diff "$1" "$2" >/dev/null || status=$?
    [ "$status" -eq 1 ] || fail "$1 and $2 should differ (zthost diff exit $status)"
}
# zthost_render OUT FRAMES RATE GAIN RANGE SPARSE (values or WAV files)
zthost_render() {
    "$ZTHOST" render "$MODULE" -o "$1" --frames "$2" --rate "$3" --set "Gain=$4" --set "Range=$5" --set "Sparse=$6" >/dev/null
}
# host_render PLUGIN OUT OPTION...: seed 1, overs allowed (so that the samples
# are the arithmetic's own), then the options; the host's output kept in host.log.
host_render() {
    local plugin="$1" out="$2" status=0
    shift 2
    $HOST render "$plugin" "$out" --set "$SEED=1" --set "$OVERS=1" "$@" >host.log 2>&1 || status=$?
    # Under wine64 on a loaded machine a render now and then exits at once,
    # saying nothing (wine's own errors are silenced); not seen natively or
    # under valgrind. Such a render runs once more, and says so.
    if [ "$status" -ne 0 ] && [[ $HOST == *wine* ]] && [ ! -s host.log ]; then
        echo "note: the host under wine exited with status $status before a word; rendering $out once more"
        status=0
        $HOST render "$plugin" "$out" --set "$SEED=1" --set "$OVERS=1" "$@" >host.log 2>&1 || status=$?
    fi
    [ "$status" -eq 0 ] || { cat host.log; fail "the host failed to render $out (exit status $status)"; }
}
# left IN OUT: the first channel.
left() {
    rm -rf split && mkdir split && "$SIGNALS" split "$1" split && mv split/1.wav "$2"
}

dir="$WORK/$case_name"
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"

case "$case_name" in
held_*)
    # Held settings at a rate; the hidden-table setting reaches the table
    # entries where another C library's tan and atan differ from glibc's.
    rate=${case_name#held_}
    rate=${rate%%_*}
    frames=8192
    settings=(0.5 0.5 0.9)
    [[ "$case_name" == *_hidden_table ]] && settings=(0.375048518 1 0.00380064687)
    host_render "$MONO" out.wav --rate "$rate" --frames "$frames" --block 512 \
        --set "$GAIN=${settings[0]}" --set "$RANGE=${settings[1]}" --set "$SPARSE=${settings[2]}"
    zthost_render ref.wav "$frames" "$rate" "${settings[@]}"
    same out.wav ref.wav
    ;;
blocks)
    # Blocks of 1, 37 and 8192 frames: the same samples.
    zthost_render ref.wav 16384 48000 0.5 0.5 0.9
    for block in 1 37 8192; do
        host_render "$MONO" "out$block.wav" --frames 16384 --block "$block" --set "$SPARSE=0.9"
        same "out$block.wav" ref.wav
    done
    ;;
stereo)
    # Krakle Stereo: the left channel is the mono sequence; the right is
    # another, the same whether the blocks carry parameter changes (a
    # constant Gain on every frame) or not.
    host_render "$STEREO" out.wav --frames 8192 --set "$SPARSE=0.9"
    host_render "$STEREO" changed.wav --frames 8192 --set "$SPARSE=0.9" --ramp "0:8192:$GAIN=0.5:0.5"
    same out.wav changed.wav
    zthost_render ref.wav 8192 48000 0.5 0.5 0.9
    rm -rf split && mkdir split && "$SIGNALS" split out.wav split
    same split/1.wav ref.wav
    differ split/2.wav ref.wav
    ;;
per_sample_events)
    # A parameter event on every frame, in blocks of one frame and of 512
    # (each event acting from its own sample): Gain and Sparse ramps, Range
    # a step; zthost renders the same values as signals.
    for block in 1 512; do
        host_render "$MONO" "out$block.wav" --frames 4800 --block "$block" --ramp "0:4800:$GAIN=0.05:1" \
            --ramp "0:4800:$SPARSE=1.5:0" --event "2400:$RANGE=0.25" --controls "controls$block.wav:$GAIN,$RANGE,$SPARSE"
    done
    mkdir controls && "$SIGNALS" split controls1.wav controls
    zthost_render ref.wav 4800 48000 controls/1.wav controls/2.wav controls/3.wav
    same out1.wav ref.wav
    same out512.wav ref.wav
    ;;
block_events)
    # Events at the starts of blocks of 256, as automation points land.
    host_render "$MONO" out.wav --frames 8192 --block 256 --event "1024:$GAIN=0.3" --event "2048:$SPARSE=1.2" \
        --event "4096:$RANGE=1" --event "6144:$GAIN=0.9" --controls "controls.wav:$GAIN,$RANGE,$SPARSE"
    mkdir controls && "$SIGNALS" split controls.wav controls
    zthost_render ref.wav 8192 48000 controls/1.wav controls/2.wav controls/3.wav
    same out.wav ref.wav
    ;;
transport)
    # Following the timeline: roll from 0, locate to 12000 while rolling,
    # stop (the sequence runs on), roll again from 3000. Each stretch is
    # zthost's at its timeline frames, the stopped one where it left off.
    host_render "$MONO" out.wav --frames 12288 --block 512 --set "$FOLLOW=1" --set "$SPARSE=0.9" \
        --play 0:0 --play 4096:12000 --stop 8192 --play 10240:3000
    zthost_render ref.wav 20000 48000 0.5 0.5 0.9
    # rendered frames FROM COUNT against zthost's frames AT COUNT
    stretch() {
        "$SIGNALS" cut out.wav "got$1.wav" "$1" "$3"
        "$SIGNALS" cut ref.wav "want$1.wav" "$2" "$3"
        same "got$1.wav" "want$1.wav"
    }
    stretch 0 0 4096
    stretch 4096 12000 4096
    stretch 8192 16096 2048
    stretch 10240 3000 2048
    ;;
bare_transport)
    # Blocks without a transport while rolling keep the last position the
    # host gave: the same samples whether those blocks carry parameter
    # changes (a constant Gain on every frame) or not.
    common=(--frames 8192 --block 256 --set "$FOLLOW=1" --set "$SPARSE=0.9" --play 0:0 --bare 2048:4096)
    host_render "$MONO" quiet.wav "${common[@]}"
    host_render "$MONO" changed.wav "${common[@]}" --ramp "2048:4096:$GAIN=0.5:0.5"
    same quiet.wav changed.wav
    ;;
seed_change)
    # Seed 2, then seed 1 at a block start while stopped: from there on,
    # seed 1's sequence from its start.
    host_render "$MONO" out.wav --frames 8192 --block 512 --set "$SEED=2" --event "2048:$SEED=1" --set "$SPARSE=0.9"
    zthost_render ref.wav 6144 48000 0.5 0.5 0.9
    "$SIGNALS" cut out.wav after.wav 2048 6144
    same after.wav ref.wav
    "$SIGNALS" cut out.wav before.wav 0 2048
    "$SIGNALS" cut ref.wav ref-before.wav 0 2048
    differ before.wav ref-before.wav
    ;;
state_restored)
    # A state saved at seed 1, Gain 0.3 and Sparse 1.1 loads into a new
    # instance with nothing else set: the same samples. Then an instance
    # carried over mid-render (saved, destroyed, made again, loaded) while
    # the transport rolls: the render goes on at the timeline frames.
    host_render "$MONO" saved.wav --frames 4096 --set "$GAIN=0.3" --set "$SPARSE=1.1" --save-state state.bin
    [ -s state.bin ] || fail "the plug-in saved an empty state"
    $HOST render "$MONO" loaded.wav --frames 4096 --load-state state.bin >host.log 2>&1 ||
        { cat host.log; fail "the host could not load the state"; }
    zthost_render ref.wav 4096 48000 0.3 0.5 1.1
    same saved.wav ref.wav
    same loaded.wav ref.wav
    host_render "$MONO" carried.wav --frames 8192 --set "$FOLLOW=1" --set "$SPARSE=0.9" --play 0:0 --reload 4096
    zthost_render ref2.wav 8192 48000 0.5 0.5 0.9
    same carried.wav ref2.wav
    ;;
state_in_comma_locale)
    # A state saved in the C locale, loaded by a host that runs in a German
    # locale, whose numbers are written 0,5 (a Qt host takes the user's
    # locale): the same values, so zthost's samples (DPF's reader alone
    # would take 0.3 as 0). Natively the locale is built into the work
    # folder (localedef, Debian's locales; LOCPATH), nothing installed;
    # wine knows German_Germany.1252 itself.
    if [[ $HOST == *wine* ]]; then
        locale=German_Germany.1252
    else
        [ -f /usr/share/i18n/locales/de_DE ] && command -v localedef >/dev/null ||
            fail "no localedef or de_DE locale source: install Debian's locales (scripts/setup.sh)"
        mkdir locales
        localedef -i de_DE -f UTF-8 locales/de_DE.UTF-8 >localedef.log 2>&1 || true
        [ -d locales/de_DE.UTF-8 ] || { cat localedef.log; fail "localedef made no de_DE.UTF-8"; }
        export LOCPATH=$PWD/locales
        locale=de_DE.UTF-8
    fi
    host_render "$MONO" saved.wav --frames 4096 --set "$GAIN=0.3" --set "$SPARSE=1.1" --save-state state.bin
    $HOST render "$MONO" loaded.wav --frames 4096 --load-state state.bin --locale "$locale" >host.log 2>&1 ||
        { cat host.log; fail "the host could not load the state in $locale"; }
    zthost_render ref.wav 4096 48000 0.3 0.5 1.1
    same saved.wav ref.wav
    same loaded.wav ref.wav
    ;;
factory_presets)
    # The factory presets of presets.json, as the plug-in file's preset index
    # lists them (in order, keyed by id, for the file's plug-in) and loaded by
    # key before activation, the host told of each load: the same samples as
    # the preset's Gain, Range, Sparse and Level set by hand; White (0 dB)
    # is zthost's. An unknown key is refused, the host told.
    [ -f "$PRESETS" ] || fail "no preset list at $PRESETS"
    # The host's lines without the carriage returns a Windows host writes.
    lines() { tr -d '\r' <"$1"; }
    python3 -c 'import json, sys
for p in json.load(open(sys.argv[1]))["presets"]:
    print(p["id"], p["gain"], p["range"], p["sparse"], p["level"], p["label"])' "$PRESETS" >presets.txt
    for plugin in "$MONO" "$STEREO"; do
        id=$($HOST scan "$plugin" | sed -n 's/^plugin 0 \([^ ]*\) .*/\1/p')
        $HOST scan "$plugin" | tr -d '\r' | grep '^preset ' >listed.txt || fail "$plugin lists no presets"
        while read -r key gain range sparse level label; do echo "preset $key $id $label"; done <presets.txt >want.txt
        diff want.txt listed.txt || fail "$plugin lists other presets than presets.json"
    done
    while read -r key gain range sparse level label; do
        host_render "$MONO" "$key.wav" --frames 4096 --preset "$key"
        lines host.log | grep -qx "preset $key loaded; the host heard: loaded $key" || { cat host.log; fail "$key: the host was not told"; }
        host_render "$MONO" "$key-set.wav" --frames 4096 --set "$GAIN=$gain" --set "$RANGE=$range" \
            --set "$SPARSE=$sparse" --set "Level=$level"
        same "$key.wav" "$key-set.wav"
    done <presets.txt
    read -r key gain range sparse level label < <(grep '^white ' presets.txt)
    zthost_render ref.wav 4096 48000 "$gain" "$range" "$sparse"
    same white.wav ref.wav
    if $HOST render "$MONO" none.wav --frames 64 --preset no-such-preset >host.log 2>&1; then
        fail "an unknown preset was loaded"
    fi
    lines host.log | grep -q "heard: error no-such-preset" || { cat host.log; fail "the host was not told of the unknown preset"; }
    ;;
reset_to_default)
    # A host's reset to the default as it sends it (VST3: the normalised
    # default the plug-in declares; then as a host that keeps it in float):
    # Gain, Range, Sparse and Level set away, then reset by events at frame
    # 2048. The level glides back (20 ms, 960 frames); from there on the
    # samples are zthost's at 0.5, 0.5, 0.4, the level exactly 0 dB
    # (untouched).
    zthost_render ref.wav 8192 48000 0.5 0.5 0.4
    "$SIGNALS" cut ref.wav ref-after.wav 3008 5184
    for precision in double float; do
        option=()
        [ "$precision" = float ] && option=(--float-normalised)
        host_render "$MONO" "reset-$precision.wav" --frames 8192 --block 512 "${option[@]}" --set "$GAIN=0.9" \
            --set "$RANGE=0.1" --set "$SPARSE=1.2" --set "$LEVEL=-20" --event "2048:$GAIN=default" \
            --event "2048:$RANGE=default" --event "2048:$SPARSE=default" --event "2048:$LEVEL=default"
        "$SIGNALS" cut "reset-$precision.wav" "after-$precision.wav" 3008 5184
        same "after-$precision.wav" ref-after.wav
    done
    ;;
limit)
    # Overs not allowed (the plug-ins' default): nothing else set, blocks of
    # 1024, zthost's samples at the defaults through the limit; at Sparse
    # 1.32, Gain 1, Range 1 (peaks of 4 in the first second) the peaks held
    # at +-1; with overs allowed they pass.
    zthost_render defaults.wav 8192 48000 0.5 0.5 0.4
    "$SIGNALS" limit defaults.wav defaults-limited.wav
    host_render "$MONO" out-defaults.wav --frames 8192 --block 1024 --set "$OVERS=0"
    same out-defaults.wav defaults-limited.wav
    zthost_render peaks.wav 48000 48000 1 1 1.32
    "$SIGNALS" limit peaks.wav peaks-limited.wav
    host_render "$MONO" limited.wav --frames 48000 --set "$OVERS=0" --set "$GAIN=1" --set "$RANGE=1" --set "$SPARSE=1.32"
    same limited.wav peaks-limited.wav
    host_render "$MONO" overs.wav --frames 48000 --set "$GAIN=1" --set "$RANGE=1" --set "$SPARSE=1.32"
    same overs.wav peaks.wav
    ;;
clamped_values)
    # NaN, infinite and out-of-range values set before activation are
    # clamped (NaN: the default): zthost's samples at the values taken.
    while IFS='|' read -r rate block values taken; do
        read -r -a settings <<<"$taken"
        sets=()
        for value in $values; do sets+=(--set "$value"); done
        host_render "$MONO" "out$rate.wav" --frames 20000 --rate "$rate" --block "$block" "${sets[@]}"
        zthost_render "ref$rate.wav" 20000 "$rate" "${settings[@]}"
        same "out$rate.wav" "ref$rate.wav"
    done <<'TABLE'
768000|8192|Gain=nan Range=7 Sparse=-inf|0.5 1 0
44100|37|Gain=1 Range=1 Sparse=1.5 Level=nan|1 1 1.5
TABLE
    ;;
bypass)
    # The bypass parameter: bypassed from the start, silence; bypassed at
    # frame 5500, zthost's samples up to there, a 20 ms fade (960 frames),
    # then silence.
    host_render "$MONO" bypassed.wav --frames 4800 --set Bypass=1
    "$ZTHOST" stats bypassed.wav | grep -q 'peak 0 ' || fail "bypassed, not silent: $("$ZTHOST" stats bypassed.wav)"
    host_render "$MONO" fade.wav --frames 20000 --block 500 --event 5500:Bypass=1
    zthost_render ref.wav 5500 48000 0.5 0.5 0.4
    "$SIGNALS" cut fade.wav before.wav 0 5500
    same before.wav ref.wav
    "$SIGNALS" cut fade.wav after.wav 6460 13540
    "$ZTHOST" stats after.wav | grep -q 'peak 0 ' || fail "not silent after the fade: $("$ZTHOST" stats after.wav)"
    "$SIGNALS" cut fade.wav fading.wav 5500 959
    if "$ZTHOST" stats fading.wav | grep -q 'peak 0 '; then fail "silent at once, no fade"; fi
    ;;
mid_block_events)
    # Parameter events in the middle of a block of 4096 act from their own
    # sample: Gain 0.3 at frame 10000, Sparse 0.9 at 10001, against zthost
    # fed those steps.
    host_render "$MONO" out.wav --frames 20000 --block 4096 --event "10000:$GAIN=0.3" --event "10001:$SPARSE=0.9" \
        --controls "controls.wav:$GAIN,$RANGE,$SPARSE"
    mkdir controls && "$SIGNALS" split controls.wav controls
    zthost_render ref.wav 20000 48000 controls/1.wav controls/2.wav controls/3.wav
    same out.wav ref.wav
    ;;
long_blocks)
    # A host that says blocks of at most 500 and sends 4096 (and a last
    # shorter one), the transport rolling from 3000: zthost's samples of
    # frames 3000 on.
    host_render "$MONO" out.wav --frames 20000 --block 4096 --max-block 500 --play 0:3000
    zthost_render ref.wav 23000 48000 0.5 0.5 0.4
    "$SIGNALS" cut ref.wav from3000.wav 3000 20000
    same out.wav from3000.wav
    ;;
steady_timeline)
    # A transport with no song position, its steady frame (CLAP
    # steady_time, VST3 continuous time) the timeline's, rolling from 5000:
    # zthost's samples of frames 5000 on.
    host_render "$MONO" out.wav --frames 20000 --steady-timeline --play 0:5000
    zthost_render ref.wav 25000 48000 0.5 0.5 0.4
    "$SIGNALS" cut ref.wav from5000.wav 5000 20000
    same out.wav from5000.wav
    ;;
rate_zero_samples)
    # A sample rate of 0 taken (DPF says so on stderr): the samples are
    # those at any rate, the level not moving.
    host_render "$MONO" out.wav --frames 20000 --rate 0
    zthost_render ref.wav 20000 48000 0.5 0.5 0.4
    same out.wav ref.wav
    ;;
state_values)
    # A state of DPF's form (its text of symbol and value, then its end
    # mark) with NaN and values out of range: VST3 loads them clamped (NaN:
    # the default; on Windows DPF's reading, msvcrt's atof, gives 0 for
    # "nan" and "inf", a value in range too); CLAP refuses it, the defaults
    # kept. A foreign blob leaves the defaults, refused or not.
    printf '__dpf_parameters_begin__\0gain\0nan\0sparse\0001e30\0seed\0-5\0level\0inf\0__dpf_parameters_end__\0\376\0' >odd.bin
    expected='param Gain 0.5
param Range 0.5
param Sparse 1.5
param Seed 0
param Level 12
param Follow timeline 1
param Allow overs 0
param Bypass 0'
    defaults=$(sed 's/^param Sparse 1.5$/param Sparse 0.400000006/; s/^param Level 12$/param Level 0/' <<<"$expected")
    $HOST render "$MONO" odd.wav --frames 64 --try-state odd.bin --print-params >params.txt 2>host.log ||
        { cat host.log; fail "the host failed after the odd state"; }
    taken=$(tr -d '\r' <params.txt)
    if [[ $MONO == *.clap ]]; then
        grep -q 'refused the state' host.log || { cat host.log; fail "the odd state was not refused"; }
        [ "$taken" = "$defaults" ] || fail "the refused odd state changed the parameters: $taken"
    else
        [ "$taken" = "$expected" ] || [ "$taken" = "$(sed 's/^param Gain 0.5$/param Gain 0/; s/^param Level 12$/param Level 0/' <<<"$expected")" ] ||
            fail "odd state: $taken"
    fi
    head -c 4096 "$ZTHOST" >foreign.bin
    $HOST render "$MONO" foreign.wav --frames 64 --try-state foreign.bin --print-params >params.txt 2>host.log ||
        { cat host.log; fail "the host failed after a foreign state"; }
    [ "$(tr -d '\r' <params.txt)" = "$defaults" ] || fail "a foreign state changed the parameters: $(cat params.txt)"
    ;;
valgrind)
    # Both plug-ins in our host under valgrind: Krakle Stereo with events
    # splitting blocks of 333, the bypass, a rolling transport and its state
    # saved; that state offered to Krakle in blocks of 1; blocks of 8192 at
    # 768 kHz after a foreign state; blocks longer than the host said; and
    # the rows a plug-in must survive: no memory error, no leak.
    vg() {
        # shellcheck disable=SC2086  # HOST is a command: its words apart
        valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect,possible \
            --errors-for-leak-kinds=definite,indirect,possible --log-file=valgrind.log $HOST "$@" >host.log 2>&1 ||
            { cat valgrind.log host.log; fail "valgrind found errors: $*"; }
        [ ! -s valgrind.log ] || { cat valgrind.log; fail "valgrind reported: $*"; }
    }
    head -c 4096 "$ZTHOST" >foreign.bin
    vg render "$STEREO" a.wav --frames 20000 --block 333 --set "$SEED=1" --event "10000:$GAIN=0.3" \
        --event "10001:$SPARSE=0.9" --event 15000:Bypass=1 --play 0:5000 --save-state state.bin
    vg render "$MONO" b.wav --frames 2000 --block 1 --try-state state.bin --print-params
    vg render "$MONO" c.wav --frames 3000 --block 8192 --rate 768000 --try-state foreign.bin
    vg render "$MONO" d.wav --frames 9000 --block 4096 --max-block 500 --play 0:3000
    for row in param_values process_before_activate rate_zero null_buffer odd_time_signature; do
        vg bad "$MONO" "$row" --range "$SEED=0:16777216"
    done
    ;;
bad_*)
    # The seed takes any whole number up to 16777216; 999 is its slider's end.
    row=${case_name#bad_}
    $HOST bad "$MONO" "$row" --range "$SEED=0:16777216" >bad.log 2>&1 || { cat bad.log; fail "the plug-in did not survive $row"; }
    cat bad.log
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS $case_name"
