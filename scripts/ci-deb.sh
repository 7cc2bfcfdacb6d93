#!/usr/bin/env bash
# The Debian package end to end, after the native build (scripts/test-all.sh):
# cpack -G DEB makes build/native/krakle_<version>_<arch>.deb, lintian finds
# no error in it, dpkg -i installs it, lv2ls finds the three plug-ins without
# LV2_PATH, pd -batch creates [krakle~] without -path, zthost and ztvalidate
# run from /usr/bin with their man pages, and dpkg -r leaves nothing behind.
# Needs root (or sudo) for dpkg; stops, changing nothing, when a krakle
# package is installed already. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/native
fail() { echo "ci-deb: $*" >&2; exit 1; }
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
# Whether dpkg has krakle in any state but not-installed (config-files too).
known() {
    local status
    status=$(dpkg-query -W -f='${Status}' krakle 2>/dev/null) || return 1
    [ -n "$status" ] && [ "${status##* }" != not-installed ]
}

[ -f "$build/CMakeCache.txt" ] || fail "$build is not configured (cmake --preset native first)"
if known; then
    fail "a krakle package is installed already; remove it first (this script installs and removes its own)"
fi

scratch=$(mktemp -d)
installed=0
cleanup() {
    if [ "$installed" -eq 1 ]; then as_root dpkg -r krakle >/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT

echo "== cpack -G DEB"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/krakle_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
(cd "$build" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack failed"; }
[ -f "$deb" ] || { cat "$scratch/cpack.log"; fail "cpack made no $deb"; }
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no dependencies from dpkg-shlibdeps"

echo "== lintian"
lintian --fail-on error "$deb" >"$scratch/lintian.log" 2>&1 || { cat "$scratch/lintian.log"; fail "lintian found errors"; }

# The package's own paths (not the folders it shares with others) that exist
# before it comes: none may, or the removal check below would prove nothing.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' >"$scratch/files"
while read -r path; do
    [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path exists before the package is installed"
done <"$scratch/files"

echo "== dpkg -i"
installed=1
as_root dpkg -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i failed"; }

found=$(env -u LV2_PATH lv2ls | grep '^urn:krakle:' | sort | tr '\n' ' ')
[ "$found" = "urn:krakle:lv2:krakle urn:krakle:lv2:krakle-controls urn:krakle:lv2:krakle-stereo " ] ||
    fail "lv2ls without LV2_PATH finds: $found"
env -u LV2_PATH lv2info urn:krakle:lv2:krakle-stereo | grep -q 'Bundle: *file:///usr/lib/lv2/krakle.lv2/' ||
    fail "lv2info does not find the bundle in /usr/lib/lv2"

cd "$scratch"
printf '#N canvas 0 50 450 300 12;\n#X obj 10 10 krakle~ 0.5 0.5 0.4 1;\n' >created.pd
timeout 60 pd -nogui -noaudio -batch -verbose -open created.pd -send "pd quit" >pd.log 2>&1 ||
    { cat pd.log; fail "pd failed"; }
if grep -qi "couldn't create" pd.log; then cat pd.log; fail "pd without -path cannot create krakle~"; fi
grep -q 'tried /usr/lib/pd/extra/krakle~.pd_linux and succeeded' pd.log ||
    { cat pd.log; fail "pd did not load krakle~ from /usr/lib/pd/extra"; }
[ -f /usr/lib/pd/extra/krakle~-help.pd ] || fail "the help patch is not beside the external"
cd - >/dev/null

/usr/bin/zthost render "$build/Module.ztp" -o "$scratch/render.wav" --frames 4800 >/dev/null ||
    fail "the installed zthost does not render"
/usr/bin/ztvalidate --list >/dev/null || fail "the installed ztvalidate does not run"
for page in zthost ztvalidate; do
    [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || fail "no man page for $page"
done

echo "== dpkg -r"
as_root dpkg -r krakle >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -r failed"; }
installed=0
while read -r path; do
    [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path is left behind"
done <"$scratch/files"
for folder in /usr/lib/lv2/krakle.lv2 /usr/lib/pd/extra/krakle /usr/share/doc/krakle; do
    [ ! -e "$folder" ] || fail "$folder is left behind"
done
if known; then
    fail "dpkg still knows krakle: $(dpkg-query -W -f='${Status}' krakle)"
fi
if env -u LV2_PATH lv2ls | grep -q '^urn:krakle:'; then fail "lv2ls still finds the plug-ins"; fi

echo "== the package built, installed, worked and left nothing behind"
