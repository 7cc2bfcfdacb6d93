#!/usr/bin/env bash
# The Debian packages end to end, after the native build (scripts/test-all.sh):
# cpack -G DEB makes build/native/krakle_<version>_<arch>.deb and
# krakle-dev_<version>_<arch>.deb, lintian finds no error in either, no file
# is in both, dpkg -i installs them, lv2ls finds the three plug-ins without
# LV2_PATH, pd -batch creates [krakle~] without -path, zthost and ztvalidate
# run from /usr/bin with their man pages, examples/template builds against
# the installed kit with a plain find_package(ZtModule) and passes its tests
# (ztvalidate's checks among them), and dpkg -r leaves nothing behind.
# Needs root (or sudo) for dpkg; stops, changing nothing, when a krakle
# package is installed already. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/native
fail() { echo "ci-deb: $*" >&2; exit 1; }
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
packages="krakle krakle-dev"
# Whether dpkg has package $1 in any state but not-installed (config-files too).
known() {
    local status
    status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) || return 1
    [ -n "$status" ] && [ "${status##* }" != not-installed ]
}

[ -f "$build/CMakeCache.txt" ] || fail "$build is not configured (cmake --preset native first)"
for package in $packages; do
    if known "$package"; then
        fail "$package is installed already; remove it first (this script installs and removes its own)"
    fi
done

scratch=$(mktemp -d)
installed=0
cleanup() {
    if [ "$installed" -eq 1 ]; then as_root dpkg -r krakle-dev krakle >/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT

echo "== cpack -G DEB"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/krakle_${version}_$(dpkg --print-architecture).deb"
dev="$build/krakle-dev_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb" "$dev"
(cd "$build" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack failed"; }
for file in "$deb" "$dev"; do
    [ -f "$file" ] || { cat "$scratch/cpack.log"; fail "cpack made no $file"; }
    [ "$(dpkg-deb -f "$file" Version)" = "$version" ] || fail "the version of $file is not $version"
done
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no dependencies from dpkg-shlibdeps"
[ "$(dpkg-deb -f "$dev" Package)" = krakle-dev ] || fail "$dev is not krakle-dev"
[ "$(dpkg-deb -f "$dev" Depends)" = "krakle (= $version)" ] ||
    fail "krakle-dev depends on '$(dpkg-deb -f "$dev" Depends)', not 'krakle (= $version)'"

echo "== lintian"
lintian --fail-on error "$deb" "$dev" >"$scratch/lintian.log" 2>&1 ||
    { cat "$scratch/lintian.log"; fail "lintian found errors"; }

# The packages' own paths (not the folders they share with others): no path
# in both (dpkg would refuse the second), and none existing before they come,
# or the removal check below would prove nothing.
own_files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort; }
own_files "$deb" >"$scratch/files-krakle"
own_files "$dev" >"$scratch/files-dev"
both=$(comm -12 "$scratch/files-krakle" "$scratch/files-dev")
[ -z "$both" ] || fail "in both packages: $both"
for path in /usr/include/ztmodule/framework/ZTModule_base.h /usr/lib/cmake/ZtModule/ZtModuleConfig.cmake \
            /usr/lib/cmake/ZtModule/ZtModuleTargets.cmake /usr/lib/ztmodule/libzt_testhost.a; do
    grep -qx "$path" "$scratch/files-dev" || fail "krakle-dev lacks $path"
done
if grep '^/usr/bin/' "$scratch/files-dev"; then fail "krakle-dev holds tools of its own"; fi
# The VST3 bundles and the CLAP files, where the build makes them.
for plugin in krakle krakle-stereo; do
    if [ -d "$build/vst3/$plugin.vst3" ]; then
        grep -q "^/usr/lib/vst3/$plugin.vst3/Contents/x86_64-linux/[^/]*\.so$" "$scratch/files-krakle" ||
            fail "krakle lacks the VST3 bundle /usr/lib/vst3/$plugin.vst3"
    fi
    if [ -e "$build/clap/$plugin.clap" ]; then
        grep -qx "/usr/lib/clap/$plugin.clap" "$scratch/files-krakle" || fail "krakle lacks /usr/lib/clap/$plugin.clap"
    fi
done
cat "$scratch/files-krakle" "$scratch/files-dev" >"$scratch/files"
while read -r path; do
    [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path exists before the package is installed"
done <"$scratch/files"

echo "== dpkg -i"
installed=1
as_root dpkg -i "$deb" "$dev" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i failed"; }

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

echo "== a module against the installed kit"
# No CMAKE_PREFIX_PATH, no ZtModule_DIR: find_package finds /usr/lib/cmake.
# No package registry either, so nothing but /usr can answer.
template="$scratch/template"
cmake -S examples/template -B "$template" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$scratch/template.log" 2>&1 ||
    { cat "$scratch/template.log"; fail "examples/template does not configure against krakle-dev"; }
kit=$(sed -n 's/^ZtModule_DIR:PATH=//p' "$template/CMakeCache.txt")
[ "$kit" = /usr/lib/cmake/ZtModule ] || fail "find_package(ZtModule) found '$kit', not /usr/lib/cmake/ZtModule"
cmake --build "$template" -j2 >>"$scratch/template.log" 2>&1 ||
    { cat "$scratch/template.log"; fail "examples/template does not build against krakle-dev"; }
ctest --test-dir "$template" --output-on-failure >"$scratch/ctest.log" 2>&1 ||
    { cat "$scratch/ctest.log"; fail "examples/template's tests fail against krakle-dev"; }
grep -q '/usr/bin/ztvalidate' "$template/CTestTestfile.cmake" || fail "the template's checks do not run /usr/bin/ztvalidate"
grep -q '100% tests passed' "$scratch/ctest.log" || { cat "$scratch/ctest.log"; fail "the template ran no tests"; }
sed -n 's/^.*\(tests passed.*\)$/examples\/template against krakle-dev: \1/p' "$scratch/ctest.log"

echo "== dpkg -r"
as_root dpkg -r krakle-dev krakle >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -r failed"; }
installed=0
while read -r path; do
    [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path is left behind"
done <"$scratch/files"
for folder in /usr/lib/lv2/krakle.lv2 /usr/lib/pd/extra/krakle /usr/share/doc/krakle /usr/share/doc/krakle-dev \
              /usr/include/ztmodule /usr/lib/cmake/ZtModule /usr/lib/ztmodule; do
    [ ! -e "$folder" ] || fail "$folder is left behind"
done
for package in $packages; do
    if known "$package"; then
        fail "dpkg still knows $package: $(dpkg-query -W -f='${Status}' "$package")"
    fi
done
if env -u LV2_PATH lv2ls | grep -q '^urn:krakle:'; then fail "lv2ls still finds the plug-ins"; fi

echo "== both packages built, installed, worked and left nothing behind"
