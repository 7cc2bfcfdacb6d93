#!/usr/bin/env bash
# One test of Krakle in the sound engines: engine-case.sh CASE. scsynth
# renders scores that sc_score writes (non-real-time mode), csound renders
# .csd files; zthost renders the same through Module.ztp, and the files must
# be equal to the bit. The environment names the programs (ZTHOST, MODULE,
# SIGNALS, SC_SCORE, FLUSH), the plug-ins' folders (SC_DIR, CSOUND_DIR), the
# example (CSOUND_EXAMPLE), this folder (ENGINE_DIR) and the work folder (WORK, with the shared inputs
# in WORK/inputs); each case works in WORK/CASE. Exit 0 when the case holds.
set -euo pipefail
case_name="$1"
inputs="$WORK/inputs"
dir="$WORK/$case_name"
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"

fail() { echo "FAIL: $*" >&2; exit 1; }
same() { "$ZTHOST" diff "$1" "$2" >/dev/null || fail "$1 and $2 differ: $("$ZTHOST" diff "$1" "$2" | tail -3)"; }
frames() { "$SIGNALS" frames "$1"; }
# zthost_render OUT FRAMES GAIN RANGE SPARSE (values or envelope files)
zthost_render() {
    "$ZTHOST" render "$MODULE" -o "$1" --frames "$2" --allow-nonfinite --set "Gain=$3" --set "Range=$4" --set "Sparse=$5" >/dev/null 2>&1
}
# channels FILE FRAMES: FILE's channels, each cut to FRAMES, as c1.wav, c2.wav, ...
channels() {
    mkdir -p split
    "$SIGNALS" split "$1" split
    local c
    for c in split/*.wav; do "$SIGNALS" cut "$c" "c$(basename "$c")" 0 "$2"; done
}
# scsynth in non-real-time mode: sc_render SCORE OUT CHANNELS [WRAPPER...].
# It loads the core UGens from Debian's folder and Krakle from ours, through
# a folder of links of the case's own: a Krakle.so that a package or the user
# installed is not among them.
sc_render() {
    if [ ! -d plugins ]; then
        mkdir plugins
        local plugin
        for plugin in /usr/lib/SuperCollider/plugins/*.so; do
            [ "$(basename "$plugin")" = Krakle.so ] || ln -s "$plugin" plugins/
        done
        ln -s "$SC_DIR/Krakle.so" plugins/
    fi
    timeout 300 "${@:4}" scsynth -o "$3" -U "$dir/plugins" -N "$1" _ "$2" 48000 WAV float \
        >scsynth.log 2>&1 || { cat scsynth.log; fail "scsynth failed"; }
    [ -f "$2" ] || { cat scsynth.log; fail "scsynth wrote no file"; }
}
# csound_render CSD OUT [OPTION...]: a float file, our opcode library loaded
# and no plug-in folder (so an installed libkrakle.so takes no part; the
# tests use Csound's built-in opcodes only).
mkdir -p no-plugins
csound_render() {
    OPCODE6DIR64="$dir/no-plugins" timeout 120 csound --opcode-lib="$CSOUND_DIR/libkrakle.so" "${@:3}" -o "$2" -f "$1" \
        >csound.log 2>&1 || { cat csound.log; fail "csound failed on $1"; }
}
n=$(frames "$inputs/inputs3.wav")

case "$case_name" in
sc_matches_zthost)
    # Krakle with constant inputs, fed sample by sample from a buffer (NaN,
    # infinities, -0 and subnormals among them, which scsynth's flush-to-zero
    # mode must not touch), its seed moved from 2 to 1 by /n_set at frame
    # 4100: from the start of that block on, seed 1's sequence from its start;
    # and a control-rate Gain set from 0.5 to 0.3 at the same frame: Gain
    # 0.5's samples before that block, Gain 0.3's from it on.
    "$SC_SCORE" match score.osc "$inputs/inputs3.wav" "$n"
    sc_render score.osc sc.wav 4
    channels sc.wav "$n"
    zthost_render held.wav "$n" 0.5 0.5 0.4
    zthost_render fed.wav "$n" "$inputs/gain.wav" "$inputs/range.wav" "$inputs/sparse.wav"
    same c1.wav held.wav
    same c2.wav fed.wav
    onset=$("$SIGNALS" onset c3.wav held.wav)
    [ $((onset % 64)) -eq 0 ] && [ "$onset" -ge 4036 ] && [ "$onset" -le 4164 ] ||
        fail "seed 1 took over at frame $onset, not at the start of the block of frame 4100"
    zthost_render quieter.wav "$n" 0.3 0.5 0.4
    for part in "held.wav 0 $onset" "quieter.wav $onset $((n - onset))"; do
        read -r ref from count <<<"$part"
        "$SIGNALS" cut c4.wav got.wav "$from" "$count"
        "$SIGNALS" cut "$ref" want.wav "$from" "$count"
        same got.wav want.wav
    done
    ;;
sc_bad_input)
    # Three inputs: a message and silence. Seeds NaN, -5 and 1e30: a message
    # each, and the clamped seed (1e30 plays seed 16777216's samples). Gain
    # 1e30: zthost's samples.
    "$SC_SCORE" bad score.osc 4800
    sc_render score.osc sc.wav 6
    grep -q "Krakle: needs 4 inputs (gain, range, sparse, seed) but has 3" scsynth.log ||
        { cat scsynth.log; fail "no message for the missing input"; }
    for seed in nan -5 1e+30; do
        grep -q "Krakle: seed $seed is not a whole number" scsynth.log || { cat scsynth.log; fail "no message for seed $seed"; }
    done
    if grep -q "seed 16777216 is not" scsynth.log; then fail "seed 16777216 was refused"; fi
    channels sc.wav 4800
    "$ZTHOST" stats c1.wav | grep -q ' peak 0 ' || fail "Krakle with 3 inputs was not silent"
    for c in 2 3; do
        if "$ZTHOST" stats "c$c.wav" | grep -q ' peak 0 '; then fail "seed channel $c was silent"; fi
    done
    same c4.wav c5.wav
    zthost_render loud.wav 4800 1e30 0.5 0.4
    same c6.wav loud.wav
    ;;
sc_class_and_help)
    # sclang (headless, a home and a class library path of the case's own, so
    # that neither the user's Extensions nor an installed package take part):
    # Krakle.sc compiles, mul and add make a MulAdd, every code example of
    # the help file compiles and SCDoc parses it; the class's SynthDef renders
    # zthost's samples.
    mkdir -p home
    chmod 700 home
    printf 'includePaths:\n  - /usr/share/SuperCollider/SCClassLibrary\n  - %s\nexcludeDefaultPaths: true\n' \
        "$SC_DIR" >home/sclang_conf.yaml
    HOME="$dir/home" XDG_RUNTIME_DIR="$dir/home" QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox \
        timeout 120 sclang -l home/sclang_conf.yaml "$ENGINE_DIR/class-and-help.scd" \
        "$SC_DIR/HelpSource/Classes/Krakle.schelp" "$dir/class.osc" >sclang.log 2>&1 </dev/null ||
        { cat sclang.log; fail "sclang failed"; }
    if grep -q -E "^ERROR|FAILS" sclang.log; then cat sclang.log; fail "sclang reported an error"; fi
    for line in "class Krakle" "madd \[ Krakle, MulAdd, Out \]" "example 1 compiles" "help parsed"; do
        grep -q "^$line" sclang.log || { cat sclang.log; fail "sclang did not post \"$line\""; }
    done
    sc_render class.osc class.wav 1
    "$SIGNALS" cut class.wav first.wav 0 24000
    zthost_render held.wav 24000 0.5 0.5 0.4
    same first.wav held.wav
    ;;
sc_valgrind)
    # The fed and seeded score under valgrind: no memory error, the same samples.
    "$SC_SCORE" match score.osc "$inputs/inputs3.wav" "$n"
    sc_render score.osc sc.wav 3 valgrind -q --error-exitcode=99 --leak-check=no --log-file=valgrind.log
    [ ! -s valgrind.log ] || { cat valgrind.log; fail "valgrind reported"; }
    channels sc.wav "$n"
    zthost_render fed.wav "$n" "$inputs/gain.wav" "$inputs/range.wav" "$inputs/sparse.wav"
    same c2.wav fed.wav
    ;;
csound_example_matches_zthost)
    # The example as shipped: its first note, seed 1 at the defaults, is
    # zthost's first second; the second note plays and ends.
    csound_render "$CSOUND_EXAMPLE" example.wav
    [ "$(frames example.wav)" -ge 192000 ] || fail "the example rendered $(frames example.wav) frames, not 4 s"
    "$SIGNALS" cut example.wav first.wav 0 48000
    zthost_render held.wav 48000 0.5 0.5 0.4
    same first.wav held.wav
    ;;
csound_matches_zthost)
    # a-rate inputs from GEN01 tables read raw by an lphasor index, k- and
    # i-rate inputs, a k-rate Gain stepping from 0.5 to 0.3 at k-cycle 411
    # (frame 4100), ksmps 10 and a note starting inside a k-cycle (sample
    # accurate, --sample-accurate), seed 1 each; then at ksmps 100 (a k-cycle
    # longer than the opcode's chunk of 64 and not a multiple of it) the fed
    # inputs with the output written into its own a-rate Gain variable, and
    # the held ones. Csound reads and writes with subnormals flushed to zero:
    # the inputs are given flushed, and so is the expectation; its channels
    # after the first leave -0 as +0.
    "$FLUSH" "$inputs/inputs3.wav" inputs3.wav
    mkdir -p in && "$SIGNALS" split inputs3.wav in
    cat >fed.csd <<CSD
<CsoundSynthesizer>
<CsInstruments>
sr = 48000
ksmps = 10
nchnls = 5
0dbfs = 1
gigain   ftgen 0, 0, 0, -1, "inputs3.wav", 0, 0, 1
girange  ftgen 0, 0, 0, -1, "inputs3.wav", 0, 0, 2
gisparse ftgen 0, 0, 0, -1, "inputs3.wav", 0, 0, 3
instr 1
  aindex lphasor 1
  again  table aindex, gigain
  arange table aindex, girange
  asparse table aindex, gisparse
  afed   krakle again, arange, asparse, 1
  kgain  = 0.5
  aheld  krakle kgain, 0.5, 0.4, 1
  imixed = 0.4
  amixed krakle 0.5, arange, imixed, 1
  kcycle timeinstk
  kstep  = kcycle <= 410 ? 0.5 : 0.3
  astep  krakle kstep, 0.5, 0.4, 1
         outch 1, afed, 2, aheld, 3, amixed, 5, astep
endin
instr 2
  alate  krakle 0.5, 0.5, 0.4, 1
         outch 4, alate
endin
</CsInstruments>
<CsScore>
i 1 0 [$n / 48000]
i 2 [1003 / 48000] [$n / 48000]
</CsScore>
</CsoundSynthesizer>
CSD
    csound_render fed.csd cs.wav --sample-accurate
    channels cs.wav "$n"
    zthost_render fed.wav "$n" in/1.wav in/2.wav in/3.wav
    zthost_render held.wav "$n" 0.5 0.5 0.4
    zthost_render mixed.wav "$n" 0.5 in/2.wav 0.4
    "$FLUSH" fed.wav fed-flushed.wav
    for f in held mixed; do "$FLUSH" --positive-zeros "$f.wav" "$f-flushed.wav"; done
    same c1.wav fed-flushed.wav
    same c2.wav held-flushed.wav
    same c3.wav mixed-flushed.wav
    sed -e 's/^ksmps = 10$/ksmps = 100/' -e 's/^nchnls = 5$/nchnls = 2/' -e '/^instr 1$/,/^endin$/c\
instr 1\
  aindex lphasor 1\
  aself  table aindex, gigain\
  arange table aindex, girange\
  asparse table aindex, gisparse\
  aself  krakle aself, arange, asparse, 1\
  aheld  krakle 0.5, 0.5, 0.4, 1\
         outch 1, aself, 2, aheld\
endin' -e '/^instr 2$/,/^endin$/d' -e '/^i 2 /d' fed.csd >long.csd
    grep -q '^ksmps = 100$' long.csd && grep -q 'aself  krakle aself' long.csd && ! grep -q '^instr 2' long.csd ||
        fail "long.csd is not the long k-cycle's orchestra"
    csound_render long.csd long.wav
    mkdir -p long && "$SIGNALS" split long.wav long
    for c in 1 2; do "$SIGNALS" cut "long/$c.wav" "long$c.wav" 0 "$n"; done
    same long1.wav fed-flushed.wav
    same long2.wav held-flushed.wav
    "$SIGNALS" cut c4.wav late.wav 1003 $((n - 1003))
    "$SIGNALS" cut held-flushed.wav held-early.wav 0 $((n - 1003))
    same late.wav held-early.wav
    "$SIGNALS" cut c4.wav before.wav 0 1003
    "$ZTHOST" stats before.wav | grep -q ' peak 0 ' || fail "the late note played before its start"
    zthost_render quieter.wav "$n" 0.3 0.5 0.4
    "$FLUSH" --positive-zeros quieter.wav quieter-flushed.wav
    for part in "held-flushed.wav 0 4100" "quieter-flushed.wav 4100 $((n - 4100))"; do
        read -r ref from count <<<"$part"
        "$SIGNALS" cut c5.wav got.wav "$from" "$count"
        "$SIGNALS" cut "$ref" want.wav "$from" "$count"
        same got.wav want.wav
    done
    ;;
csound_opcode_dir)
    # Found through OPCODE6DIR64 alone, without --opcode-lib.
    cp "$CSOUND_EXAMPLE" example.csd
    OPCODE6DIR64="$CSOUND_DIR" timeout 120 csound -o example.wav -f example.csd >csound.log 2>&1 ||
        { cat csound.log; fail "csound did not find krakle through OPCODE6DIR64"; }
    [ -f example.wav ] || fail "csound wrote no file"
    ;;
csound_bad_input)
    # Seeds NaN, -5, 1e30 and 2.5: a warning each and the clamped seed; a
    # missing argument: Csound's own refusal, no crash.
    cat >bad.csd <<'CSD'
<CsoundSynthesizer>
<CsInstruments>
sr = 48000
ksmps = 64
nchnls = 2
0dbfs = 1
instr 1
  inan = log(-1)
  anan   krakle 0.5, 0.5, 0.4, inan
  aneg   krakle 0.5, 0.5, 0.4, -5
  ahuge  krakle 0.5, 0.5, 0.4, 1e30
  alast  krakle 0.5, 0.5, 0.4, 16777216
         outs ahuge, alast
endin
</CsInstruments>
<CsScore>
i 1 0 0.1
</CsScore>
</CsoundSynthesizer>
CSD
    csound_render bad.csd bad.wav
    for seed in -nan -5 1e+30; do
        grep -q "krakle: iseed $seed is not a whole number from 0 to 16777216" csound.log ||
            { cat csound.log; fail "no warning for iseed $seed"; }
    done
    mkdir -p split && "$SIGNALS" split bad.wav split
    same split/1.wav split/2.wav
    sed 's/ahuge  krakle 0.5, 0.5, 0.4, 1e30/ahuge  krakle 0.5, 0.5/' bad.csd >missing.csd
    status=0
    OPCODE6DIR64="$dir/no-plugins" timeout 120 csound --opcode-lib="$CSOUND_DIR/libkrakle.so" -o missing.wav -f missing.csd \
        >missing.log 2>&1 || status=$?
    [ "$status" -ge 1 ] && [ "$status" -lt 128 ] || { cat missing.log; fail "csound exited with $status on a missing argument"; }
    grep -q "Unable to find opcode entry for 'krakle' with matching argument types" missing.log ||
        { cat missing.log; fail "csound did not refuse the missing argument"; }
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS $case_name"
