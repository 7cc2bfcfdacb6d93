#!/usr/bin/env bash
# scripts/prove-user-machine.sh [CTEST-REGEX]: the tests on a producer's
# machine, without making this machine one. In a private view of the system
# (a mount namespace of its own with overlays over /usr, /var and /etc, their
# changes in a tmpfs that ends with it) it installs what such a machine has:
# x42's and Ardour's LV2 bundles (apt-get), our own krakle, krakle-dev and
# krakle-dev-win32 (from build/native and build/win32: run scripts/ci-deb.sh
# first), and a copy of the bundle in ~/.lv2 (a scratch HOME). It then runs
# ctest of build/native (the format, kit and package tests, or CTEST-REGEX)
# and scripts/ci-deb.sh there, and checks that our installed packages came
# out of it as they went in. Outside CI: it downloads packages. Needs root
# (or sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "prove-user-machine: $*" >&2; exit 1; }
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [ "${1:-}" = --private-view ]; then
    scratch=$2 regex=$3
    mount -t tmpfs prove-view "$scratch/view"
    for tree in usr var etc; do
        mkdir -p "$scratch/view/$tree/upper" "$scratch/view/$tree/work"
        mount -t overlay overlay -o "lowerdir=/$tree,upperdir=$scratch/view/$tree/upper,workdir=$scratch/view/$tree/work" "/$tree" ||
            fail "cannot lay an overlay over /$tree"
    done
    echo "== a producer's machine (private view): x42-plugins, ardour-lv2-plugins, krakle, krakle-dev, krakle-dev-win32"
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends x42-plugins ardour-lv2-plugins \
        >"$scratch/apt.log" 2>&1 || { tail -20 "$scratch/apt.log"; fail "apt-get install failed"; }
    dpkg -i "$scratch"/debs/*.deb >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i of our packages failed"; }
    mkdir -p "$HOME/.lv2" && cp -r build/native/lv2/krakle.lv2 "$HOME/.lv2/"
    echo "   $(find /usr/lib/lv2 -maxdepth 1 -name '*.lv2' | wc -l) bundles in /usr/lib/lv2, and ~/.lv2/krakle.lv2"
    mapfile -t ttl < <(find /usr/lib/lv2 -name '*.ttl' | sort)
    echo "   sord_validate over every bundle, as the old test did: $(sord_validate "${ttl[@]}" 2>&1 | tail -1)"
    dpkg-query -W -f='${Package} ${Version} ${Status}\n' krakle krakle-dev krakle-dev-win32 >"$scratch/ours-before"
    find /usr/lib/lv2/krakle.lv2 /usr/lib/cmake/ZtModule /usr/i686-w64-mingw32/lib/cmake/ZtModule -type f \
        -exec sha256sum {} + | sort >>"$scratch/ours-before"

    echo "== ctest -R '$regex' (private view)"
    ctest --test-dir build/native -R "$regex" -j4 >"$scratch/ctest.log" 2>&1 ||
        { grep -E 'Failed|\*\*\*' "$scratch/ctest.log"; fail "ctest failed on a producer's machine"; }
    grep 'tests passed' "$scratch/ctest.log"
    echo "== scripts/ci-deb.sh (private view)"
    bash scripts/ci-deb.sh || fail "ci-deb.sh failed on a producer's machine"

    dpkg-query -W -f='${Package} ${Version} ${Status}\n' krakle krakle-dev krakle-dev-win32 >"$scratch/ours-after"
    find /usr/lib/lv2/krakle.lv2 /usr/lib/cmake/ZtModule /usr/i686-w64-mingw32/lib/cmake/ZtModule -type f \
        -exec sha256sum {} + | sort >>"$scratch/ours-after"
    diff "$scratch/ours-before" "$scratch/ours-after" || fail "the tests changed our installed packages"
    [ -f "$HOME/.lv2/krakle.lv2/manifest.ttl" ] || fail "the tests removed the user's copy in ~/.lv2"
    echo "== passed on a producer's machine; our installed packages and the user copy are as they were"
    exit 0
fi

regex=${1:-'^(formats_|kit_|deb_)'}
for deb in build/native/krakle_*.deb build/native/krakle-dev_*.deb build/win32/krakle-dev-win32_*_all.deb; do
    [ -f "$deb" ] || fail "no $deb: run scripts/ci-deb.sh first"
done
scratch=$(mktemp -d)
trap 'as_root rm -rf "$scratch"' EXIT
mkdir -p "$scratch/view" "$scratch/home" "$scratch/debs"
cp build/native/krakle_*.deb build/native/krakle-dev_*.deb build/win32/krakle-dev-win32_*_all.deb "$scratch/debs/"
as_root env HOME="$scratch/home" PATH="$PATH" WINEPREFIX="${WINEPREFIX:-$HOME/.wine}" WINEDEBUG=-all \
    WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}" \
    unshare --mount --propagation private bash "$0" --private-view "$scratch" "$regex"
