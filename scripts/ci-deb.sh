#!/usr/bin/env bash
# The Debian packages end to end, after the native and win32 builds
# (scripts/test-all.sh): cpack -G DEB makes krakle_<version>_<arch>.deb and
# krakle-dev_<version>_<arch>.deb in build/native and
# krakle-dev-win32_<version>_all.deb in build/win32; lintian finds no error in
# them, no file is in two of them, every relative link of their Markdown
# resolves inside them, and the guide shows the template they install.
#
# Then, in a private view of the system (a mount namespace of its own with
# overlays over /usr and /var, the overlays' changes in a tmpfs that ends
# with it): any krakle package the machine has is removed from the view,
# dpkg -i installs the three, lv2ls finds the three plug-ins without
# LV2_PATH (and a copy in ~/.lv2 of the same version wins, as the README
# says), pd -batch creates [krakle~] without -path, csound plays the
# shipped example and scsynth Krakle with no option (zthost's samples), sclang
# finds the class, zthost and ztvalidate run
# from /usr/bin with their man pages, zt-new-module makes a project from the
# installed template, which builds against the installed kits alone with a
# plain find_package(ZtModule) and passes its tests, natively and for win32
# (its ztvalidate checks under wine), and dpkg -r leaves nothing behind.
# The machine's own packages and files are never touched, which is checked
# at the end (what dpkg says of them, and every path of ours). Needs root (or sudo) for the namespace; the builds run as the
# caller. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "ci-deb: $*" >&2; exit 1; }
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
packages="krakle krakle-dev krakle-dev-win32"
# Whether dpkg has package $1 in any state but not-installed (config-files too).
known() {
    local status
    status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) || return 1
    [ -n "$status" ] && [ "${status##* }" != not-installed ]
}

if [ "${1:-}" = --private-view ]; then
    # ---- In the private view (as root): $2 is the scratch folder, $3 the
    # caller's uid, $4 the tree. Nothing done here reaches the machine.
    scratch=$2 caller=$3
    cd "$4"
    as_caller() {
        if [ "$caller" -eq 0 ]; then "$@"; else setpriv --reuid="$caller" --regid="$(id -g "$caller")" --init-groups "$@"; fi
    }
    mount -t tmpfs ci-deb-view "$scratch/view"
    for tree in usr var; do
        mkdir -p "$scratch/view/$tree/upper" "$scratch/view/$tree/work"
        mount -t overlay overlay -o "lowerdir=/$tree,upperdir=$scratch/view/$tree/upper,workdir=$scratch/view/$tree/work" "/$tree" ||
            fail "cannot lay an overlay over /$tree (overlayfs in a mount namespace)"
    done
    touch /usr/.ci-deb-view  # must not appear on the machine

    # The machine's own krakle packages and hand-installed bundles are
    # hidden from the view, so that the checks below see ours alone.
    for package in $packages; do
        if known "$package"; then
            echo "   (the machine's $package $(dpkg-query -W -f='${Version}' "$package") is removed in this view only)"
            dpkg --purge --force-depends "$package" >"$scratch/hide.log" 2>&1 || { cat "$scratch/hide.log"; fail "cannot hide $package"; }
        fi
    done
    rm -rf /usr/local/lib/lv2/krakle.lv2

    while read -r path; do
        [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path exists before the packages are installed"
    done <"$scratch/files"

    echo "== dpkg -i (private view)"
    dpkg -i "$scratch"/debs/*.deb >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i failed"; }

    found=$(env -u LV2_PATH lv2ls | grep '^urn:krakle:' | sort | tr '\n' ' ')
    [ "$found" = "urn:krakle:lv2:krakle urn:krakle:lv2:krakle-controls urn:krakle:lv2:krakle-stereo " ] ||
        fail "lv2ls without LV2_PATH finds: $found"
    bundle_of() { env -u LV2_PATH lv2info "$1" 2>/dev/null | sed -n 's/^[[:space:]]*Bundle:[[:space:]]*//p'; }
    [ "$(bundle_of urn:krakle:lv2:krakle-stereo)" = file:///usr/lib/lv2/krakle.lv2/ ] ||
        fail "lv2info finds the bundle in '$(bundle_of urn:krakle:lv2:krakle-stereo)', not /usr/lib/lv2"
    # A user copy of the same version in ~/.lv2 (first on lilv's default
    # path) is the one every lilv host loads: what the README warns about.
    mkdir -p "$HOME/.lv2" && cp -r /usr/lib/lv2/krakle.lv2 "$HOME/.lv2/"
    [ "$(bundle_of urn:krakle:lv2:krakle-stereo)" = "file://$HOME/.lv2/krakle.lv2/" ] ||
        fail "with a copy in ~/.lv2 beside the package's, lilv loads '$(bundle_of urn:krakle:lv2:krakle-stereo)'"
    echo "   a copy in ~/.lv2 of the package's version wins over /usr/lib/lv2 in lilv (README: remove it)"
    rm -rf "$HOME/.lv2"

    printf '#N canvas 0 50 450 300 12;\n#X obj 10 10 krakle~ 0.5 0.5 0.4 1;\n' >"$scratch/created.pd"
    (cd "$scratch" && timeout 60 pd -nogui -noaudio -batch -verbose -open created.pd -send "pd quit" >pd.log 2>&1) ||
        { cat "$scratch/pd.log"; fail "pd failed"; }
    if grep -qi "couldn't create" "$scratch/pd.log"; then cat "$scratch/pd.log"; fail "pd without -path cannot create krakle~"; fi
    grep -q 'tried /usr/lib/pd/extra/krakle~.pd_linux and succeeded' "$scratch/pd.log" ||
        { cat "$scratch/pd.log"; fail "pd did not load krakle~ from /usr/lib/pd/extra"; }
    [ -f /usr/lib/pd/extra/krakle~-help.pd ] || fail "the help patch is not beside the external"

    # The engines find theirs with no option: csound its opcode in its
    # plug-in folder (the shipped example's first second is zthost's), scsynth
    # the UGen in its plug-in folder, sclang the class in the system Extensions.
    (cd "$scratch" && timeout 60 csound -o example.wav -f /usr/share/doc/krakle/examples/krakle.csd >csound.log 2>&1) ||
        { cat "$scratch/csound.log"; fail "csound without --opcode-lib cannot play the installed example"; }
    build/native/tests/formats/format_test_signals cut "$scratch/example.wav" "$scratch/example-1s.wav" 0 48000
    /usr/bin/zthost render build/native/Module.ztp -o "$scratch/held.wav" --frames 48000 \
        --set Gain=0.5 --set Range=0.5 --set Sparse=0.4 >/dev/null
    /usr/bin/zthost diff "$scratch/example-1s.wav" "$scratch/held.wav" >/dev/null ||
        fail "the installed csound opcode does not play zthost's samples"
    mkdir -p "$scratch/sc-inputs"
    build/native/tests/formats/format_test_signals inputs "$scratch/sc-inputs"
    build/native/tests/formats/sc_score match "$scratch/score.osc" "$scratch/sc-inputs/inputs3.wav" 4800
    (cd "$scratch" && timeout 60 scsynth -o 3 -N score.osc _ sc.wav 48000 WAV float >scsynth.log 2>&1) ||
        { cat "$scratch/scsynth.log"; fail "scsynth failed on Krakle from the package"; }
    mkdir -p "$scratch/sc"
    build/native/tests/formats/format_test_signals split "$scratch/sc.wav" "$scratch/sc"
    build/native/tests/formats/format_test_signals cut "$scratch/sc/1.wav" "$scratch/sc-held.wav" 0 4800
    build/native/tests/formats/format_test_signals cut "$scratch/held.wav" "$scratch/held-4800.wav" 0 4800
    /usr/bin/zthost diff "$scratch/sc-held.wav" "$scratch/held-4800.wav" >/dev/null ||
        { cat "$scratch/scsynth.log"; fail "scsynth without -U does not play Krakle's samples from the package"; }
    printf 'Krakle.name.postln;\n0.exit;\n' >"$scratch/class.scd"
    mkdir -p "$scratch/sc-home" && chmod 700 "$scratch/sc-home"
    (cd "$scratch" && HOME="$scratch/sc-home" XDG_RUNTIME_DIR="$scratch/sc-home" QT_QPA_PLATFORM=offscreen \
        QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox timeout 120 sclang class.scd </dev/null >sclang.log 2>&1) ||
        { cat "$scratch/sclang.log"; fail "sclang failed"; }
    grep -qx Krakle "$scratch/sclang.log" || { cat "$scratch/sclang.log"; fail "sclang does not find the class Krakle"; }
    grep -q "Compiling directory '/usr/share/SuperCollider/Extensions'" "$scratch/sclang.log" ||
        { cat "$scratch/sclang.log"; fail "sclang did not compile the system Extensions"; }

    /usr/bin/zthost render build/native/Module.ztp -o "$scratch/render.wav" --frames 4800 >/dev/null ||
        fail "the installed zthost does not render"
    /usr/bin/ztvalidate --list >/dev/null || fail "the installed ztvalidate does not run"
    for page in zthost ztvalidate zt-new-module; do
        [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || fail "no man page for $page"
    done

    echo "== a module from the installed packages alone (private view)"
    # The guide the package ships shows the template it installs, and
    # zt-new-module copies that template. No CMAKE_PREFIX_PATH, no
    # ZtModule_DIR, no package registry: nothing but the packages can answer.
    cmake -DGUIDE=/usr/share/doc/krakle/docs/writing-a-module.md -DTEMPLATE=/usr/share/ztmodule/template \
          -P tests/kit/GuideShowsTheTemplate.cmake >"$scratch/guide.log" 2>&1 ||
        { cat "$scratch/guide.log"; fail "the shipped guide does not show the installed template"; }
    project="$scratch/Glide"
    (cd "$scratch" && as_caller /usr/bin/zt-new-module Glide "$project" >/dev/null) || fail "zt-new-module failed"
    # build FOLDER KIT-DIR [cmake options]: configure, build and test the project.
    build() {
        local folder=$1 kit=$2
        shift 2
        as_caller cmake -S "$project" -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
              -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF "$@" >"$folder.log" 2>&1 ||
            { cat "$folder.log"; fail "$folder does not configure against the packages"; }
        local found
        found=$(sed -n 's/^ZtModule_DIR:PATH=//p' "$folder/CMakeCache.txt")
        [ "$found" = "$kit" ] || fail "find_package(ZtModule) found '$found', not $kit"
        as_caller cmake --build "$folder" -j2 >>"$folder.log" 2>&1 ||
            { cat "$folder.log"; fail "$folder does not build against the packages"; }
        as_caller ctest --test-dir "$folder" --output-on-failure >"$folder.ctest.log" 2>&1 ||
            { cat "$folder.ctest.log"; fail "$folder's tests fail against the packages"; }
        grep -q '100% tests passed' "$folder.ctest.log" || { cat "$folder.ctest.log"; fail "$folder ran no tests"; }
        sed -n "s|^.*\(tests passed.*\)\$|$(basename "$folder"): \1|p" "$folder.ctest.log"
    }
    build "$scratch/native" /usr/lib/cmake/ZtModule
    grep -q '"/usr/bin/ztvalidate"' "$scratch/native/CTestTestfile.cmake" ||
        fail "the native checks do not run /usr/bin/ztvalidate"
    build "$scratch/win32" /usr/i686-w64-mingw32/lib/cmake/ZtModule \
          -DCMAKE_TOOLCHAIN_FILE=/usr/i686-w64-mingw32/lib/cmake/ZtModule/mingw-i686.cmake
    grep -q '/usr/i686-w64-mingw32/bin/ztvalidate.exe' "$scratch/win32/CTestTestfile.cmake" ||
        fail "the win32 checks do not run /usr/i686-w64-mingw32/bin/ztvalidate.exe"
    grep -q 'glide_module_ztvalidate .*Passed' "$scratch/win32.ctest.log" || fail "no ztvalidate run on the win32 module"

    echo "== dpkg -r (private view)"
    # shellcheck disable=SC2086
    dpkg -r $packages >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -r failed"; }
    while read -r path; do
        [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path is left behind"
    done <"$scratch/files"
    for folder in /usr/lib/lv2/krakle.lv2 /usr/lib/pd/extra/krakle /usr/share/SuperCollider/Extensions/Krakle \
                  /usr/share/doc/krakle /usr/share/doc/krakle-dev \
                  /usr/share/doc/krakle-dev-win32 /usr/include/ztmodule /usr/lib/cmake/ZtModule /usr/lib/ztmodule \
                  /usr/share/ztmodule /usr/i686-w64-mingw32/include/ztmodule /usr/i686-w64-mingw32/lib/cmake/ZtModule \
                  /usr/i686-w64-mingw32/lib/ztmodule; do
        [ ! -e "$folder" ] || fail "$folder is left behind"
    done
    for package in $packages; do
        if known "$package"; then fail "dpkg still knows $package: $(dpkg-query -W -f='${Status}' "$package")"; fi
    done
    if env -u LV2_PATH lv2ls | grep -q '^urn:krakle:'; then fail "lv2ls still finds the plug-ins"; fi
    exit 0
fi

# ---- On the machine, as the caller: make and inspect the packages.
native=build/native win32=build/win32
[ -f "$native/CMakeCache.txt" ] || fail "$native is not configured (cmake --preset native first)"
[ -f "$win32/CMakeCache.txt" ] || fail "$win32 is not configured (cmake --preset win32 first)"

scratch=$(mktemp -d)
cleanup() { as_root rm -rf "$scratch"; }
trap cleanup EXIT
mkdir -p "$scratch/debs" "$scratch/view" "$scratch/home" "$scratch/unpacked"

echo "== cpack -G DEB"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$native/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="$native/krakle_${version}_$arch.deb"
dev="$native/krakle-dev_${version}_$arch.deb"
w32="$win32/krakle-dev-win32_${version}_all.deb"
rm -f "$deb" "$dev" "$w32"
(cd "$native" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack failed in $native"; }
(cd "$win32" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack failed in $win32"; }
for file in "$deb" "$dev" "$w32"; do
    [ -f "$file" ] || fail "cpack made no $file"
    [ "$(dpkg-deb -f "$file" Version)" = "$version" ] || fail "the version of $file is not $version"
    cp "$file" "$scratch/debs/"
done
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no dependencies from dpkg-shlibdeps"
[ "$(dpkg-deb -f "$dev" Package)" = krakle-dev ] || fail "$dev is not krakle-dev"
[ "$(dpkg-deb -f "$dev" Depends)" = "krakle (= $version)" ] ||
    fail "krakle-dev depends on '$(dpkg-deb -f "$dev" Depends)', not 'krakle (= $version)'"
[ "$(dpkg-deb -f "$w32" Architecture)" = all ] || fail "krakle-dev-win32 is not Architecture: all"

echo "== lintian"
lintian --fail-on error "$deb" "$dev" "$w32" >"$scratch/lintian.log" 2>&1 ||
    { cat "$scratch/lintian.log"; fail "lintian found errors"; }

# The packages' own paths (not the folders they share with others): none in
# two packages (dpkg would refuse the second), and each kit where its
# find_package looks.
own_files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort; }
own_files "$deb" >"$scratch/files-krakle"
own_files "$dev" >"$scratch/files-dev"
own_files "$w32" >"$scratch/files-win32"
both=$(sort "$scratch/files-krakle" "$scratch/files-dev" "$scratch/files-win32" | uniq -d)
[ -z "$both" ] || fail "in two packages: $both"
for path in /usr/include/ztmodule/framework/ZTModule_base.h /usr/lib/cmake/ZtModule/ZtModuleConfig.cmake \
            /usr/lib/cmake/ZtModule/ZtModuleTargets.cmake /usr/lib/ztmodule/libzt_testhost.a \
            /usr/bin/zt-new-module /usr/share/ztmodule/template/CMakeLists.txt; do
    grep -qx "$path" "$scratch/files-dev" || fail "krakle-dev lacks $path"
done
for path in /usr/i686-w64-mingw32/include/ztmodule/framework/ZTModule_base.h \
            /usr/i686-w64-mingw32/lib/cmake/ZtModule/ZtModuleConfig.cmake \
            /usr/i686-w64-mingw32/lib/cmake/ZtModule/mingw-i686.cmake \
            /usr/i686-w64-mingw32/lib/ztmodule/libzt_testhost.a /usr/i686-w64-mingw32/bin/ztvalidate.exe; do
    grep -qx "$path" "$scratch/files-win32" || fail "krakle-dev-win32 lacks $path"
done
[ "$(grep '^/usr/bin/' "$scratch/files-dev")" = /usr/bin/zt-new-module ] ||
    fail "krakle-dev holds tools of its own: $(grep '^/usr/bin/' "$scratch/files-dev" | tr '\n' ' ')"
grep -v '^/usr/i686-w64-mingw32/\|^/usr/share/doc/krakle-dev-win32/\|^/usr/share/lintian/overrides/krakle-dev-win32$' \
    "$scratch/files-win32" && fail "krakle-dev-win32 holds files outside /usr/i686-w64-mingw32"
# The VST3 bundles and the CLAP files, where the build makes them (a CLAP
# file is a link in /usr/lib/clap: packaging/deb/CMakeLists.txt says why).
dpkg-deb -c "$deb" >"$scratch/contents-krakle"
for plugin in krakle krakle-stereo; do
    if [ -d "$native/vst3/$plugin.vst3" ]; then
        grep -q "^/usr/lib/vst3/$plugin.vst3/Contents/x86_64-linux/[^/]*\.so$" "$scratch/files-krakle" ||
            fail "krakle lacks the VST3 bundle /usr/lib/vst3/$plugin.vst3"
    fi
    if [ -e "$native/clap/$plugin.clap" ]; then
        grep -q " \./usr/lib/clap/$plugin\.clap -> \.\./krakle/clap/$plugin\.clap$" "$scratch/contents-krakle" ||
            fail "krakle lacks /usr/lib/clap/$plugin.clap"
    fi
done
cat "$scratch/files-krakle" "$scratch/files-dev" "$scratch/files-win32" >"$scratch/files"

# Every link of the shipped Markdown resolves among the packages' files.
for file in "$deb" "$dev" "$w32"; do dpkg-deb -x "$file" "$scratch/unpacked"; done
python3 packaging/deb/check-doc-links.py "$scratch/unpacked" || fail "the packages' docs link to files they lack"

# The machine as it is now: what dpkg says of its krakle packages, and every
# path ours would have, to compare with at the end. (Not the whole of dpkg's
# database: the machine may install other packages meanwhile.)
fingerprint() {
    local package path
    for package in $packages; do
        dpkg-query -W -f='${Package} ${Version} ${Status}\n' "$package" 2>/dev/null || echo "$package unknown"
    done
    {
        cat "$scratch/files"
        for package in $packages; do if known "$package"; then dpkg-query -L "$package"; fi; done
    } | sort -u | while read -r path; do
        if [ -L "$path" ]; then
            echo "$path -> $(readlink "$path")"
        elif [ -f "$path" ]; then
            stat -c '%n %s %Y %a' "$path"
            sha256sum "$path"
        fi
    done
}
fingerprint >"$scratch/before"

# The private view. HOME is a scratch one, so a user's ~/.lv2 (and any
# settings of the hosts) stay out of it and untouched; wine keeps the
# caller's prefix.
as_root env HOME="$scratch/home" PATH="$PATH" WINEPREFIX="${WINEPREFIX:-$HOME/.wine}" WINEDEBUG=-all \
    WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}" \
    unshare --mount --propagation private bash "$0" --private-view "$scratch" "$(id -u)" "$PWD"

[ ! -e /usr/.ci-deb-view ] || fail "the private view leaked onto the machine"
fingerprint >"$scratch/after"
diff "$scratch/before" "$scratch/after" || fail "the machine's krakle packages or their files changed"
echo "== three packages built, installed in a private view, worked and left nothing behind; the machine is as it was"
