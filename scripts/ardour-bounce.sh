#!/usr/bin/env bash
# Krakle in Ardour 7, headless: a seeded bounce repeats and is zthost's noise.
#
#   scripts/ardour-bounce.sh            (after the native build; not part of CI)
#
# Makes two sessions with Ardour's Lua session tool (ardour7-lua, the
# "None (Dummy)" backend, 48 kHz): a mono track with Krakle and a stereo
# track with Krakle Stereo, each at seed 1, Gain 0.5, Range 0.5, Sparse 0.9,
# Follow timeline on, level and Allow overs as they come (0 dB, limited), and a session range that
# starts at timeline frame START (72000, 1.5 s) and runs FRAMES frames
# (96000). Exports each with ardour7-export (32-bit float) until two
# bounces agree, and checks:
#
#   - two bounces of a session hold the same samples, bit for bit;
#   - the master's left channel is zthost render's Module.ztp at the same
#     settings, frames START to START + FRAMES, in value: Ardour writes a −0
#     as +0 and flushes subnormals to +0 (its denormal protection), so a +0
#     stands for a −0 or a subnormal; every other sample is bit for bit;
#   - the mono session's right channel is silent (the track feeds the left
#     input only); the stereo track's right channel is other noise: not
#     silent, hardly a sample in common with the left, correlation below 0.05;
#   - an old session: the mono one as Ardour saved it with the bundle before
#     Allow overs (the "limit" port at index 6, off; no "enabled" or
#     "overs"), at Gain 1, Range 1, Sparse 1.32 (peaks of 4 in the range):
#     it loads, and its bounces are zthost's samples through the limit.
#
# Ardour 7.3 often crashes at the end of an export (a double free: exit
# status 134 or 139), so its exit status says nothing: an export counts by
# its file (there, a whole WAV, two channels of FRAMES float samples). A
# crashed export usually leaves the right file, sometimes none, and now and
# then a whole one with a few samples overwritten by garbage; so
# the script exports until two whole files hold the same samples, at most
# TRIES times per session (6), and says how each try went. Installs the
# ardour package (about 73 packages, needs root or sudo) when ardour7-lua is
# missing.
# Ardour runs with HOME and the XDG folders in a scratch folder, so the
# user's own Ardour settings stay untouched, and sees only this build's LV2
# bundle (LV2_PATH). KEEP=1 keeps the scratch folder (sessions, bounces,
# logs) for a look. Exits 0 when every check passes, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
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

[ -x "$build/zthost" ] && [ -f "$build/Module.ztp" ] && [ -f "$build/lv2/krakle.lv2/manifest.ttl" ] ||
    fail "$build has no zthost, Module.ztp or LV2 bundle (cmake --preset native && cmake --build --preset native)"
command -v python3 >/dev/null || fail "python3 is needed to read the WAV files (apt-get install python3)"
if ! command -v ardour7-lua >/dev/null || ! command -v ardour7-export >/dev/null; then
    echo "ardour-bounce: ardour7-lua is missing: installing the ardour package (about 73 packages, as root)"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y \
        --no-install-recommends ardour >/dev/null || fail "apt-get install ardour failed"
fi
echo "ardour-bounce: $(ardour7-lua --version 2>&1 | head -n 1)"

scratch=$(mktemp -d)
if [ "${KEEP:-0}" = 1 ]; then
    trap 'echo "ardour-bounce: the sessions, bounces and logs stay in $scratch"' EXIT
else
    trap 'rm -rf "$scratch"' EXIT
fi
mkdir -p "$scratch/home"
ardour() {
    env HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache" \
        XDG_DATA_HOME="$scratch/home/.local/share" LV2_PATH="$build/lv2" "$@"
}

# make_session NAME URI CHANNELS: a session in $scratch/NAME with one track
# of CHANNELS inputs and outputs (a mono track with one output reaches the
# master's left input without a panner, which at its centre would scale the
# samples by −3 dB) and the plug-in first on it.
make_session() {
    local name=$1 uri=$2 channels=$3
    cat >"$scratch/$name.lua" <<EOF
local function check(ok, what) if not ok then print("ardour-bounce-lua: " .. what); os.exit(1) end end
check(AudioEngine:set_backend("None (Dummy)", "", "") ~= nil, "no None (Dummy) backend")
AudioEngine:set_sample_rate($rate)
check(AudioEngine:start(false) == 0, "the engine does not start")
local s = create_session("$scratch/$name", "$name", $rate)
check(s ~= nil, "create_session failed")
local tracks = s:new_audio_track($channels, $channels, nil, 1, "Krakle",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
check(tracks:size() == 1, "no track")
local track = tracks:front()
local plugin = ARDOUR.LuaAPI.new_plugin(s, "$uri", ARDOUR.PluginType.LV2, "")
check(not plugin:isnil(), "Ardour does not find $uri")
check(track:add_processor_by_index(plugin, 0, nil, true) == 0, "the plug-in cannot go on the track")
-- Its control ports in port order, the latency output among them: gain, range,
-- sparse, seed, level, latency, follow, enabled, overs.
local settings = { [0] = 0.5, [1] = 0.5, [2] = 0.9, [3] = 1, [6] = 1 }
for index, value in pairs(settings) do
    check(ARDOUR.LuaAPI.set_processor_param(plugin, index, value), "control " .. index .. " refuses " .. value)
end
for index, value in pairs(settings) do
    local now = ARDOUR.LuaAPI.get_processor_param(plugin, index, true)
    check(math.abs(now - value) < 1e-6, "control " .. index .. " is " .. now .. ", not " .. value)
end
check(track:n_outputs():n_audio() == $channels, "the track has " .. track:n_outputs():n_audio() .. " outputs")
-- The Lua API makes no session range; a range marker does, turned into
-- the session range in the saved file below.
s:locations():add_range(Temporal.timepos_t($start), Temporal.timepos_t($((start + frames))))
check(s:save_state("", false, false, false, false, false) == 0, "save_state failed")
close_session()
print("ardour-bounce-lua: session saved")
EOF
    ardour timeout 300 ardour7-lua "$scratch/$name.lua" >"$scratch/$name-lua.log" 2>&1 || true
    grep -q '^ardour-bounce-lua: session saved' "$scratch/$name-lua.log" ||
        { cat "$scratch/$name-lua.log"; fail "ardour7-lua did not make the $name session"; }
    local file="$scratch/$name/$name.ardour"
    sed -i 's/name="[^"]*" \(start="[^"]*" end="[^"]*"\) flags="IsRangeMarker"/name="session" \1 flags="IsSessionRange"/' "$file"
    grep -q 'flags="IsSessionRange"' "$file" || fail "the $name session has no session range"
    grep -qF "$uri" "$file" || fail "the $name session does not hold $uri"
}

# wav_whole FILE CHANNELS FRAMES: whether FILE is a whole float WAV of that shape.
wav_whole() {
    python3 - "$@" <<'EOF'
import struct, sys
path, channels, frames = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
try:
    d = open(path, 'rb').read()
except OSError:
    sys.exit(1)
if len(d) < 12 or d[:4] != b'RIFF' or d[8:12] != b'WAVE' or struct.unpack('<I', d[4:8])[0] + 8 != len(d):
    sys.exit(1)
pos, fmt, size = 12, None, None
while pos + 8 <= len(d):
    cid, n = d[pos:pos + 4], struct.unpack('<I', d[pos + 4:pos + 8])[0]
    if pos + 8 + n > len(d):
        sys.exit(1)
    if cid == b'fmt ':
        fmt = struct.unpack('<HHIIHH', d[pos + 8:pos + 24])
    if cid == b'data':
        size = n
    pos += 8 + n + (n & 1)
if fmt is None or size is None:
    sys.exit(1)
tag, ch, _, _, _, bits = fmt
ok = tag in (3, 0xFFFE) and bits == 32 and ch == channels and size == channels * frames * 4
sys.exit(0 if ok else 1)
EOF
}

# same_samples A B: whether two whole bounces hold the same samples; if
# not, says where they differ.
same_samples() {
    python3 - "$1" "$2" "$start" <<'EOF'
import struct, sys
def samples(path):
    d = open(path, 'rb').read()
    pos = 12
    while pos + 8 <= len(d):
        cid, n = d[pos:pos + 4], struct.unpack('<I', d[pos + 4:pos + 8])[0]
        if cid == b'data':
            return d[pos + 8:pos + 8 + n]
        pos += 8 + n + (n & 1)
a, b, start = samples(sys.argv[1]), samples(sys.argv[2]), int(sys.argv[3])
if a == b:
    sys.exit(0)
x, y = struct.unpack('<%df' % (len(a) // 4), a), struct.unpack('<%df' % (len(b) // 4), b)
diffs = [i for i in range(len(x)) if x[i] != y[i]]
i = diffs[0]
print('%d samples differ, the first at timeline frame %d, channel %d: %r and %r'
      % (len(diffs), start + i // 2, i % 2, x[i], y[i]))
sys.exit(1)
EOF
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
        if ! wav_whole "$file" 2 "$frames"; then
            echo "  $name export $try: exit status $status, no whole file"
            continue
        fi
        agree=
        for other in "${whole[@]}"; do
            if same_samples "$other" "$file" >"$scratch/same.log"; then
                agree=$other
                break
            fi
            echo "  $name export $try: exit status $status, whole, but against export $(export_number "$other"): $(cat "$scratch/same.log")"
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
make_session mono urn:krakle:lv2:krakle-controls 1
make_session stereo urn:krakle:lv2:krakle-stereo 2
echo "  mono: Krakle on a mono track; stereo: Krakle Stereo on a stereo track"
# The old session: a snapshot of the mono one in a folder of its own, its
# plug-in's state rewritten as the bundle before Allow overs saved it.
cp -r "$scratch/mono" "$scratch/old"
python3 - "$scratch/old/mono.ardour" "$scratch/old/old.ardour" <<'EOF'
import re, sys
text = open(sys.argv[1]).read()
for symbol, value in (('gain', '1'), ('range', '1'), ('sparse', '1.3200000524520874')):
    text = re.sub(r'(<Port symbol="%s" value=")[^"]*"' % symbol, r'\g<1>%s"' % value, text)
    text = re.sub(r'(<Controllable name="[^"]*" id="\d+" flags="[^"]*" value=")[^"]*(" parameter="\d+" symbol="%s"/>)' % symbol,
                  r'\g<1>%s\2' % value, text)
text = re.sub(r'\s*<Port symbol="(enabled|overs)" value="[^"]*"/>', '', text)
text = re.sub(r'\s*<Controllable name="[^"]*" id="\d+" flags="[^"]*" value="[^"]*" parameter="\d+" symbol="(enabled|overs)"/>', '', text)
text = re.sub(r'\s*<AutomationList automation-id="parameter-(9|10)"[^>]*/>', '', text)
text = text.replace('<Port symbol="follow" value="1"/>', '<Port symbol="limit" value="0"/>\n          <Port symbol="follow" value="1"/>')
text = re.sub(r'(<Controllable name="Follow timeline")',
              r'<Controllable name="Limit to full scale" id="9001" flags="Toggle" value="0" parameter="6" symbol="limit"/>\n        \1', text)
if 'symbol="limit"' not in text or 'symbol="overs"' in text or 'value="1.3200000524520874"' not in text:
    sys.exit('the old session was not written')
open(sys.argv[2], 'w').write(text)
EOF
echo "  old: the mono session as saved before Allow overs (limit off), Gain 1, Range 1, Sparse 1.32"

echo "== bounces (ardour7-export -b float, timeline frames $start to $((start + frames)))"
for name in mono stereo old; do
    bounce_pair $name
done

echo "== zthost render"
"$build/zthost" render "$build/Module.ztp" -o "$scratch/zthost.wav" --frames $((start + frames)) --rate $rate \
    --set Gain=0.5 --set Range=0.5 --set Sparse=0.9 >/dev/null || fail "zthost render failed"
"$build/zthost" render "$build/Module.ztp" -o "$scratch/zthost-peaks.wav" --frames $((start + frames)) --rate $rate \
    --set Gain=1 --set Range=1 --set Sparse=1.32 >/dev/null || fail "zthost render failed"

echo "== compare"
status=0
python3 - "$scratch" "$start" "$frames" <<'EOF' || status=$?
import math, struct, sys
scratch, start, frames = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])

def channels(path):
    d = open(path, 'rb').read()
    pos, ch, data = 12, None, None
    while pos + 8 <= len(d):
        cid, n = d[pos:pos + 4], struct.unpack('<I', d[pos + 4:pos + 8])[0]
        if cid == b'fmt ':
            ch = struct.unpack('<H', d[pos + 10:pos + 12])[0]
        if cid == b'data':
            data = d[pos + 8:pos + 8 + n]
        pos += 8 + n + (n & 1)
    bits = struct.unpack('<%dI' % (len(data) // 4), data)
    return [bits[c::ch] for c in range(ch)]

def value(b):
    return struct.unpack('<f', struct.pack('<I', b))[0]

def in_value(name, got, want):
    same = zeros = flushed = 0
    worst = None
    for i, (g, w) in enumerate(zip(got, want)):
        if g == w:
            same += 1
        elif g == 0 and w == 0x80000000:
            zeros += 1
        elif g == 0 and (w & 0x7F800000) == 0:
            flushed += 1
        elif worst is None:
            worst = i
    print('  %s: %d of %d samples bit for bit, %d -0 written as +0, %d subnormals flushed, %d others'
          % (name, same, len(want), zeros, flushed, len(want) - same - zeros - flushed))
    if worst is not None:
        print('  first other at timeline frame %d: %r, zthost %r' % (start + worst, value(got[worst]), value(want[worst])))
    return worst is None

ok = True
reference = channels(scratch + '/zthost.wav')[0][start:start + frames]
for name in ('mono', 'stereo'):
    first = channels(scratch + '/%s-1.wav' % name)
    ok = in_value(name + ' left against zthost', first[0], reference) and ok
    if name == 'mono':
        silent = all((b & 0x7FFFFFFF) == 0 for b in first[1])
        print('  mono right: %s' % ('silent (the track feeds the left input only)' if silent else 'not silent'))
        ok = ok and silent
    else:
        left = [value(b) for b in first[0]]
        right = [value(b) for b in first[1]]
        common = sum(1 for a, b in zip(first[0], first[1]) if a == b)
        ml, mr = sum(left) / frames, sum(right) / frames
        sl = math.sqrt(sum((a - ml) ** 2 for a in left))
        sr = math.sqrt(sum((b - mr) ** 2 for b in right))
        r = sum((a - ml) * (b - mr) for a, b in zip(left, right)) / (sl * sr) if sl > 0 and sr > 0 else 1.0
        print('  stereo right: peak %.6f, %d samples equal to the left, correlation %.4f'
              % (max(abs(b) for b in right), common, r))
        ok = ok and sr > 0 and abs(r) < 0.05 and common < frames // 100
# The old session: zthost's samples through the limit (beyond +-1 as +-1).
one, minus_one = 0x3F800000, 0xBF800000
def limited(b):
    x = value(b)
    return one if x > 1.0 else minus_one if x < -1.0 else b
peaks = channels(scratch + '/zthost-peaks.wav')[0][start:start + frames]
beyond = sum(1 for b in peaks if abs(value(b)) > 1.0)
print('  old session: zthost has %d samples beyond +-1 there' % beyond)
ok = in_value('old session left against zthost limited', channels(scratch + '/old-1.wav')[0],
              [limited(b) for b in peaks]) and ok and beyond > 0
sys.exit(0 if ok else 1)
EOF
echo "== $exports exports for three pairs of bounces, $crashes of them with a non-zero exit status"
[ "$status" -eq 0 ] || fail "a comparison failed"
echo "ardour-bounce: every check passed"
