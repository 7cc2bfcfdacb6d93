#!/usr/bin/env bash
# Krakle's VST3 plug-ins in Ardour 7, headless: scanned and listed with their
# parameters.
#
#   scripts/ardour-vst3-scan.sh         (after the native build; CI runs it: scripts/ci-scripts.sh)
#
# Runs ardour-vst3-scanner (Ardour's own scanner, which Ardour starts for
# every new bundle) on build/native/vst3/krakle.vst3 and krakle-stereo.vst3
# and checks what it found and cached: each bundle one plug-in, named Krakle
# and Krakle Stereo, from The Krakle developers, no audio input and one and
# two outputs, no MIDI. The scanner lists no parameters; so ardour7-lua then
# starts Ardour on the "None (Dummy)" backend with the scanner's cache, makes
# each plug-in as a session does and lists its input parameters with their
# ranges and defaults, which must be Gain, Range, Sparse, Seed, Level,
# Follow timeline, Allow overs and Bypass (Sparse's default 0.4, Level's
# exactly 0 dB).
#
# Installs the ardour package (about 73 packages, needs root or sudo) when it
# is missing (scripts/setup.sh installs it too). Ardour runs
# with HOME and the XDG folders in a scratch folder (the user's own Ardour
# settings and plug-in cache stay untouched) and VST3_PATH naming this
# build's bundles only. KEEP=1 keeps the scratch folder. Exits 0 when every
# check passes, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/${BUILD:-build/native}
fail() { echo "ardour-vst3-scan: $*" >&2; exit 1; }
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
scanner=/usr/lib/ardour7/ardour-vst3-scanner
[ -d "$build/vst3/krakle.vst3" ] && [ -d "$build/vst3/krakle-stereo.vst3" ] ||
    fail "$build has no VST3 bundles (cmake --preset native && cmake --build --preset native)"
if [ ! -x "$scanner" ] || ! command -v ardour7-lua >/dev/null; then
    echo "ardour-vst3-scan: Ardour is missing: installing the ardour package (about 73 packages, as root)"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y \
        --no-install-recommends ardour >/dev/null || fail "apt-get install ardour failed"
fi

scratch=$(mktemp -d)
if [ "${KEEP:-0}" = 1 ]; then
    trap 'echo "ardour-vst3-scan: the cache and logs stay in $scratch"' EXIT
else
    trap 'rm -rf "$scratch"' EXIT
fi
mkdir -p "$scratch/home"
ardour() {
    env HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache" \
        XDG_DATA_HOME="$scratch/home/.local/share" VST3_PATH="$build/vst3" "$@"
}

echo "== ardour-vst3-scanner"
ardour env LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -f -v \
    "$build/vst3/krakle.vst3" "$build/vst3/krakle-stereo.vst3" >"$scratch/scan.log" 2>&1 ||
    { cat "$scratch/scan.log"; fail "the scanner failed"; }
# scanned NAME OUTPUTS: the cache entry of that plug-in.
scanned() {
    local entry
    entry=$(cat "$scratch"/home/.cache/ardour7/vst/*.v3i | grep "<VST3Info [^>]*name=\"$1\"") ||
        { cat "$scratch/scan.log"; fail "the scanner cached no plug-in named $1"; }
    for field in 'vendor="The Krakle developers"' 'n_inputs="0"' "n_outputs=\"$2\"" 'n_midi_inputs="0"'; do
        grep -qF "$field" <<<"$entry" || fail "$1: the scanner's entry lacks $field: $entry"
    done
    echo "$entry"
}
scanned Krakle 1
scanned "Krakle Stereo" 2

echo "== ardour7-lua: the parameters"
cat >"$scratch/params.lua" <<EOF
local function check(ok, what) if not ok then print("ardour-vst3-lua: " .. what); os.exit(1) end end
check(AudioEngine:set_backend("None (Dummy)", "", "") ~= nil, "no None (Dummy) backend")
AudioEngine:set_sample_rate(48000)
check(AudioEngine:start(false) == 0, "the engine does not start")
local s = create_session("$scratch/session", "session", 48000)
check(s ~= nil, "create_session failed")
for _, name in ipairs({ "Krakle", "Krakle Stereo" }) do
    local insert = ARDOUR.LuaAPI.new_plugin(s, name, ARDOUR.PluginType.VST3, "")
    check(not insert:isnil(), "Ardour does not find the VST3 " .. name)
    local plugin = insert:to_insert():plugin(0)
    for i = 0, plugin:parameter_count() - 1 do
        if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then
            local _, t = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
            local d = t[2]
            print(string.format("ardour-vst3-lua: %s|%s|%g|%g|%g", name, plugin:parameter_label(i), d.lower, d.upper, d.normal))
        end
    end
end
close_session()
print("ardour-vst3-lua: done")
EOF
ardour timeout 300 ardour7-lua "$scratch/params.lua" >"$scratch/lua.log" 2>&1 || true
grep -q '^ardour-vst3-lua: done' "$scratch/lua.log" || { cat "$scratch/lua.log"; fail "ardour7-lua did not list the parameters"; }
sed -n 's/^ardour-vst3-lua: \(.*|.*\)/\1/p' "$scratch/lua.log" | tee "$scratch/params.txt"
for name in Krakle "Krakle Stereo"; do
    listed=$(grep "^$name|" "$scratch/params.txt" | cut -d'|' -f2 | tr '\n' ',')
    [ "$listed" = "Gain,Range,Sparse,Seed,Level,Follow timeline,Allow overs,Bypass," ] ||
        fail "$name: Ardour lists the parameters $listed"
    grep -qx "$name|Sparse|0|1.5|0.4" "$scratch/params.txt" || fail "$name: Sparse is not 0 to 1.5, default 0.4"
    # %g writes 0 for 0 alone (DPF's own default would read -1.43051e-06).
    grep -qx "$name|Level|-60|12|0" "$scratch/params.txt" || fail "$name: Level is not -60 to 12 dB, default exactly 0"
done
echo "ardour-vst3-scan: Ardour scans both VST3 plug-ins and lists their parameters"
