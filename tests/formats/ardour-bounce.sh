#!/usr/bin/env bash
# Krakle in Ardour 7, headless: a seeded bounce repeats and is zthost's noise.
#
#   tests/formats/ardour-bounce.sh [--format lv2|vst3]
#       (or scripts/ardour-bounce.sh; after the native build; not part of CI)
#
# --format names the plug-ins Ardour runs: the LV2 bundle (the default) or
# the VST3 bundles. Makes two sessions with Ardour's Lua session tool
# (ardour7-lua running ardour-session.lua beside this script, the "None
# (Dummy)" backend, 48 kHz): a mono track with Krakle and a stereo track
# with Krakle Stereo, each at seed 1, Gain 0.5, Range 0.5, Sparse 0.9,
# Follow timeline on, Level and Allow overs as they come (0 dB, limited),
# and a session range that starts at timeline frame START (72000, 1.5 s)
# and runs FRAMES frames (96000); and for LV2, from the mono one, an old
# session (below). Exports each with ardour7-export (32-bit float) until
# two bounces agree, and checks, with zthost and format_test_signals
# (FormatTestSignals.cpp):
#
#   - two bounces of a session hold the same samples, bit for bit;
#   - the master's left channel is zthost render's Module.ztp at the same
#     settings, frames START to START + FRAMES, in value: Ardour writes a -0
#     as +0 and flushes subnormals to +0 (its denormal protection), so a +0
#     stands for a -0 or a subnormal; every other sample is bit for bit;
#   - the mono session's right channel is silent (the track feeds the left
#     input only); the stereo track's right channel is other noise: not
#     silent, hardly a sample in common with the left, correlation below 0.05;
#   - LV2, the old session: the mono one as Ardour saved it with the bundle
#     before Allow overs (the "limit" port at index 6, off; no "enabled" or
#     "overs"), at Gain 1, Range 1, Sparse 1.32 (peaks of 4 in the range): it
#     loads, and its left channel is zthost's samples through the limit
#     (beyond +-1 as +-1; zthost has samples beyond there), in value as above;
#   - VST3, the saved session: Ardour's values by parameter id and the
#     plug-in's own state beside them (which Ardour loads after them) hold
#     the settings.
#
# Ardour 7.3 often crashes at the end of an export (a double free: exit
# status 134 or 139), so its exit status says nothing: an export counts by
# its file (there, a whole WAV, two channels of FRAMES float samples). A
# crashed export usually leaves the right file, sometimes none, and now and
# then a whole one with a few samples overwritten by garbage; so the script
# exports until two whole files hold the same samples, at most TRIES times
# per session (6), and says how each try went. Installs the ardour package
# (about 73 packages, needs root or sudo) when ardour7-lua is missing.
# Ardour runs with HOME and the XDG folders in a scratch folder, so the
# user's own Ardour settings and plug-in cache stay untouched, and sees only
# this build's LV2 bundle (LV2_PATH) and VST3 bundles: Ardour's own scanner
# (ardour-vst3-scanner) caches those two into the scratch HOME, VST3_PATH
# names this build's folder alone, and the Lua checks that every VST3
# plug-in named Krakle that Ardour knows comes from there. BUILD names the
# build folder (build/native), KEEP=1 keeps the scratch folder (sessions,
# bounces, logs) for a look. Exits 0 when every check passes, 1 otherwise,
# 2 on a usage error.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../.."
format=lv2
while [ $# -gt 0 ]; do
    case $1 in
    --format) format=${2:-}; shift 2 || shift ;;
    --format=*) format=${1#--format=}; shift ;;
    *) echo "usage: $0 [--format lv2|vst3]" >&2; exit 2 ;;
    esac
done
[ "$format" = lv2 ] || [ "$format" = vst3 ] || { echo "usage: $0 [--format lv2|vst3]" >&2; exit 2; }
build=$PWD/${BUILD:-build/native}
tries=${TRIES:-6}
start=${START:-72000}
frames=${FRAMES:-96000}
rate=48000
fail() { echo "ardour-bounce: $*" >&2; exit 1; }
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
for number in "$tries" "$start" "$frames"; do
    [[ $number =~ ^[0-9]+$ ]] || fail "TRIES, START and FRAMES take whole numbers, not '$number'"
done
[ "$tries" -ge 1 ] && [ "$frames" -ge 1 ] || fail "TRIES and FRAMES must be 1 or more"

zthost=$build/zthost
signals=$build/tests/formats/format_test_signals
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ "$format" = lv2 ]; then
    bundles=("$build/lv2/krakle.lv2/manifest.ttl")
else
    bundles=("$build/vst3/krakle.vst3" "$build/vst3/krakle-stereo.vst3")
fi
[ -x "$zthost" ] && [ -x "$signals" ] && [ -f "$build/Module.ztp" ] && [ -e "${bundles[0]}" ] && [ -e "${bundles[-1]}" ] ||
    fail "$build has no zthost, format_test_signals, Module.ztp or ${format^^} bundles (cmake --preset native && cmake --build --preset native)"
if ! command -v ardour7-lua >/dev/null || ! command -v ardour7-export >/dev/null || ! [ -x "$scanner" ]; then
    echo "ardour-bounce: ardour7-lua is missing: installing the ardour package (about 73 packages, as root)"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y \
        --no-install-recommends ardour >/dev/null || fail "apt-get install ardour failed"
fi
echo "ardour-bounce: $(ardour7-lua --version 2>&1 | head -n 1), the ${format^^} plug-ins"

scratch=$(mktemp -d)
if [ "${KEEP:-0}" = 1 ]; then
    trap 'echo "ardour-bounce: the sessions, bounces and logs stay in $scratch"' EXIT
else
    trap 'rm -rf "$scratch"' EXIT
fi
mkdir -p "$scratch/home"
ardour() {
    env HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache" \
        XDG_DATA_HOME="$scratch/home/.local/share" LV2_PATH="$build/lv2" VST3_PATH="$build/vst3" "$@"
}

# make_session NAME URI CHANNELS: a session in $scratch/NAME with one track
# of CHANNELS inputs and outputs and the plug-in first on it (ardour-session.lua).
make_session() {
    local name=$1 uri=$2 channels=$3
    ardour ARDOUR_BOUNCE_FOLDER="$scratch/$name" ARDOUR_BOUNCE_NAME="$name" ARDOUR_BOUNCE_URI="$uri" \
        ARDOUR_BOUNCE_TYPE="${format^^}" ARDOUR_BOUNCE_FROM="$build/vst3/" \
        ARDOUR_BOUNCE_CHANNELS="$channels" ARDOUR_BOUNCE_RATE="$rate" ARDOUR_BOUNCE_START="$start" \
        ARDOUR_BOUNCE_END=$((start + frames)) \
        timeout 300 ardour7-lua "$here/ardour-session.lua" >"$scratch/$name-lua.log" 2>&1 || true
    grep -q '^ardour-bounce-lua: session saved' "$scratch/$name-lua.log" ||
        { cat "$scratch/$name-lua.log"; fail "ardour7-lua did not make the $name session"; }
    local file="$scratch/$name/$name.ardour"
    sed -i 's/name="[^"]*" \(start="[^"]*" end="[^"]*"\) flags="IsRangeMarker"/name="session" \1 flags="IsSessionRange"/' "$file"
    grep -q 'flags="IsSessionRange"' "$file" || fail "the $name session has no session range"
    # The saved values, as the plug-in and Ardour hold them.
    local port
    if [ "$format" = lv2 ]; then
        grep -qF "$uri" "$file" || fail "the $name session does not hold $uri"
        for port in 'gain" value="0.5"' 'range" value="0.5"' 'sparse" value="0.89999997' 'seed" value="1"' \
            'follow" value="1"' 'overs" value="0"'; do
            grep -qF "<Port symbol=\"$port" "$file" || fail "the $name session holds no <Port symbol=\"$port...>"
        done
    else
        # Ardour's values by VST3 parameter id (docs/formats.md), and the
        # plug-in's own state (DPF's key and value fields), which Ardour
        # loads after them.
        grep -qF 'type="vst3"' "$file" || fail "the $name session holds no VST3 plug-in"
        for port in 'id="2" value="0.5"' 'id="3" value="0.5"' 'id="4" value="0.89999997' 'id="5" value="1"' \
            'id="7" value="1"' 'id="8" value="0"'; do
            grep -qF "<Port $port" "$file" || fail "the $name session holds no <Port $port...>"
        done
        local state
        state=$(sed -n 's/^ *<chunk>\([^<]*\)<\/chunk>$/\1/p' "$file" | base64 -d | tr '\0' ' ') ||
            fail "the $name session holds no plug-in state"
        for port in 'gain 0.5 ' 'range 0.5 ' 'sparse 0.899999976158 ' 'seed 1 ' 'follow 1 ' 'overs 0 '; do
            [[ $state == *" $port"* ]] || fail "the plug-in's state in the $name session holds no '$port': $state"
        done
    fi
}

# The VST3 bundles into the scratch HOME's plug-in cache, by Ardour's own
# scanner, as Ardour does for a new bundle; nothing else is in that cache.
scan_vst3() {
    ardour env LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -f "${bundles[@]}" >"$scratch/scan.log" 2>&1 ||
        { cat "$scratch/scan.log"; fail "ardour-vst3-scanner failed"; }
    [ "$(cat "$scratch"/home/.cache/ardour7/vst/*.v3i 2>/dev/null | grep -c '<VST3Info ')" = 2 ] ||
        { cat "$scratch/scan.log"; fail "ardour-vst3-scanner cached no two plug-ins"; }
}

# old_session FROM TO: the Ardour session file FROM (the mono session) as
# the bundle before Allow overs saved it, into TO: Gain 1, Range 1, Sparse
# 1.32, the "limit" port (index 6) off before Follow timeline, and no
# "enabled" or "overs" (ports 9 and 10), in the plug-in's port values, its
# controllables and its automation lists. Ardour writes each on a line.
old_session() {
    local sparse=1.3200000524520874 controllable='<Controllable name="[^"]*" id="[0-9]*" flags="[^"]*" value="'
    sed -e "s/\(<Port symbol=\"\(gain\|range\)\" value=\"\)[^\"]*\"/\11\"/" \
        -e "s/\(<Port symbol=\"sparse\" value=\"\)[^\"]*\"/\1$sparse\"/" \
        -e "s/\($controllable\)[^\"]*\(\" parameter=\"[0-9]*\" symbol=\"\(gain\|range\)\"\/>\)/\11\2/" \
        -e "s/\($controllable\)[^\"]*\(\" parameter=\"[0-9]*\" symbol=\"sparse\"\/>\)/\1$sparse\2/" \
        -e '/<Port symbol="\(enabled\|overs\)" value="[^"]*"\/>/d' \
        -e "/$controllable[^\"]*\" parameter=\"[0-9]*\" symbol=\"\(enabled\|overs\)\"\/>/d" \
        -e '/<AutomationList automation-id="parameter-\(9\|10\)"[^>]*\/>/d' \
        -e 's/^\( *\)\(<Port symbol="follow" value="1"\/>\)/\1<Port symbol="limit" value="0"\/>\n\1\2/' \
        -e 's/^\( *\)\(<Controllable name="Follow timeline"\)/\1<Controllable name="Limit to full scale" id="9001" flags="Toggle" value="0" parameter="6" symbol="limit"\/>\n\1\2/' \
        "$1" >"$2"
    grep -q '<Port symbol="limit" value="0"/>' "$2" && grep -q 'parameter="6" symbol="limit"/>' "$2" &&
        ! grep -q 'symbol="\(enabled\|overs\)"\|automation-id="parameter-\(9\|10\)"' "$2" &&
        [ "$(grep -cE "(<Port symbol=\"(gain|range)\" value=\"1\"|<Port symbol=\"sparse\" value=\"$sparse\"|$controllable(1|$sparse)\" parameter=\"[0-9]+\" symbol=\"(gain|range|sparse)\")" "$2")" = 6 ] ||
        fail "the old session was not written"
}

# bounce_pair NAME: exports session NAME until two whole bounces hold the
# same samples, at most $tries times, and leaves them as $scratch/NAME-1.wav
# and NAME-2.wav. A file counts by what it holds, whatever the exit status
# says: an export that crashes may leave a whole file of the right samples,
# or none, or (rarely) a whole file with a few samples overwritten, which
# the next bounce outvotes.
exports=0
crashes=0
export_number() { local file=${1%.wav}; echo "${file##*export}"; }
bounce_pair() {
    local name=$1 try status file other agree
    local -a whole=()
    for ((try = 1; try <= tries; try++)); do
        exports=$((exports + 1))
        file="$scratch/$name-export$try.wav"
        status=0
        ardour timeout 300 ardour7-export -b float -o "$file" "$scratch/$name" "$name" \
            >"$scratch/$name-export$try.log" 2>&1 || status=$?
        [ "$status" -eq 0 ] || crashes=$((crashes + 1))
        if ! "$signals" whole "$file" 2 "$frames" >"$scratch/whole.log"; then
            echo "  $name export $try: exit status $status, no whole file ($(cat "$scratch/whole.log"))"
            continue
        fi
        agree=
        for other in "${whole[@]}"; do
            if "$zthost" diff "$other" "$file" >"$scratch/same.log" 2>&1; then
                agree=$other
                break
            fi
            echo "  $name export $try: exit status $status, whole, but against export $(export_number "$other"):" \
                "$(grep -E '^(samples differing|first differing frame):' "$scratch/same.log" | paste -sd ';' -)" \
                "(frame 0 is timeline frame $start)"
        done
        if [ -n "$agree" ]; then
            echo "  $name export $try: exit status $status, whole, the same samples as export $(export_number "$agree")"
            cp "$agree" "$scratch/$name-1.wav"
            cp "$file" "$scratch/$name-2.wav"
            return 0
        fi
        [ "${#whole[@]}" -gt 0 ] || echo "  $name export $try: exit status $status, $frames frames whole"
        whole+=("$file")
    done
    tail -n 20 "$scratch/$name-export$tries.log"
    fail "no two whole $name bounces with the same samples in $tries exports"
}

echo "== sessions (ardour7-lua, None (Dummy) backend)"
if [ "$format" = lv2 ]; then
    make_session mono urn:krakle:lv2:krakle-controls 1
    make_session stereo urn:krakle:lv2:krakle-stereo 2
    sessions=(mono stereo old)
else
    scan_vst3
    echo "  ardour-vst3-scanner: krakle.vst3 and krakle-stereo.vst3 from $build/vst3"
    make_session mono Krakle 1
    make_session stereo "Krakle Stereo" 2
    sessions=(mono stereo)
fi
echo "  mono: Krakle on a mono track; stereo: Krakle Stereo on a stereo track"
if [ "$format" = lv2 ]; then
    # The old session: a snapshot of the mono one in a folder of its own.
    cp -r "$scratch/mono" "$scratch/old"
    old_session "$scratch/old/mono.ardour" "$scratch/old/old.ardour"
    echo "  old: the mono session as saved before Allow overs (limit off), Gain 1, Range 1, Sparse 1.32"
fi

echo "== bounces (ardour7-export -b float, timeline frames $start to $((start + frames)))"
for name in "${sessions[@]}"; do
    bounce_pair "$name"
done

echo "== zthost render"
"$zthost" render "$build/Module.ztp" -o "$scratch/zthost.wav" --frames $((start + frames)) --rate $rate \
    --set Gain=0.5 --set Range=0.5 --set Sparse=0.9 >/dev/null || fail "zthost render failed"
"$signals" cut "$scratch/zthost.wav" "$scratch/reference.wav" "$start" "$frames" || fail "the render has no frames $start to $((start + frames))"
"$zthost" render "$build/Module.ztp" -o "$scratch/zthost-peaks.wav" --frames $((start + frames)) --rate $rate \
    --set Gain=1 --set Range=1 --set Sparse=1.32 >/dev/null || fail "zthost render failed"
"$signals" cut "$scratch/zthost-peaks.wav" "$scratch/peaks.wav" "$start" "$frames" || fail "the render has no frames $start to $((start + frames))"
"$signals" limit "$scratch/peaks.wav" "$scratch/limited.wav" || fail "the render cannot be limited"

echo "== compare"
ok=1
for name in mono stereo; do
    mkdir "$scratch/$name-channels"
    "$signals" split "$scratch/$name-1.wav" "$scratch/$name-channels"
    left=$scratch/$name-channels/1.wav
    right=$scratch/$name-channels/2.wav
    verdict=$("$signals" flushed "$left" "$scratch/reference.wav") || ok=0
    echo "  $name left against zthost: ${verdict//$'\n'/$'\n  '}"
    [[ $verdict != *"first other"* ]] || echo "  (frame 0 of the bounce is timeline frame $start)"
    if [ "$name" = mono ]; then
        if "$signals" silent "$right"; then
            echo "  mono right: silent (the track feeds the left input only)"
        else
            echo "  mono right: not silent"
            ok=0
        fi
    else
        verdict=$("$signals" independent "$left" "$right") || ok=0
        echo "  stereo right: $verdict"
    fi
done
# The old session: the limit holds zthost's peaks to +-1 (a file the limit
# leaves alone would prove nothing).
old_checks() {
    mkdir "$scratch/old-channels"
    "$signals" split "$scratch/old-1.wav" "$scratch/old-channels"
    local beyond=0 verdict
    if ! "$zthost" diff "$scratch/peaks.wav" "$scratch/limited.wav" >"$scratch/beyond.log" 2>&1; then
        beyond=$(sed -n 's/^samples differing: \([0-9]*\)$/\1/p' "$scratch/beyond.log")
    fi
    echo "  old session: zthost has ${beyond:-?} samples beyond +-1 there"
    [ "${beyond:-0}" -gt 0 ] || ok=0
    verdict=$("$signals" flushed "$scratch/old-channels/1.wav" "$scratch/limited.wav") || ok=0
    echo "  old left against zthost limited: ${verdict//$'\n'/$'\n  '}"
    [[ $verdict != *"first other"* ]] || echo "  (frame 0 of the bounce is timeline frame $start)"
}
[ "$format" != lv2 ] || old_checks
echo "== $exports exports for ${#sessions[@]} pairs of bounces, $crashes of them with a non-zero exit status"
[ "$ok" = 1 ] || fail "a comparison failed"
echo "ardour-bounce: every check passed"
