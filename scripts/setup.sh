#!/usr/bin/env bash
# Installs every package that building and testing Krakle needs on Debian 12
# (the default configure stops, naming the package, when one is missing), as
# root or through sudo, and skips what is present. Safe to run again, and
# beside another apt run: it waits up to 10 minutes for dpkg's lock.
set -euo pipefail

packages=(
    cmake g++ make                      # the native build
    g++-multilib                        # linux32: gcc -m32 and 32-bit libc/libstdc++
    g++-mingw-w64-i686                  # win32: the cross compiler for Module.ztp
    wine wine32:i386                    # win32: runs the Windows tests
    g++-mingw-w64-x86-64-posix wine64   # win64: the cross compiler, runs its tests
    qtractor                            # VST3 and CLAP tests: qtractor_plugin_scan
    ardour                              # VST3 tests: Ardour's ardour-vst3-scanner and ardour7-lua list them
    googletest libgtest-dev             # tests (source tree for the 32-bit builds)
    libbenchmark-dev                    # benchmarks
    libsndfile1-dev libcli11-dev        # zthost: audio files, command line
    libcairo2-dev nlohmann-json3-dev    # zthost: plots, JSON output
    libsndfile1:i386 libcairo2:i386     # zthost on linux32 (the headers are shared)
    clang libclang-rt-14-dev            # fuzzing (libFuzzer)
    valgrind                            # memory checks of the validator and the LV2 plug-in
    lv2-dev puredata-dev                # the LV2 plug-in and the Pd external: their headers
    lilv-utils lv2file puredata-core    # their tests: lv2info, lv2bench, lv2file, pd
    sordi ecasound                      # their tests: sord_validate of the LV2 bundle, ecasound
    jalv jackd2 libjack-jackd2-dev      # their tests: jalv on JACK's dummy driver, our JACK client
    supercollider-server supercollider-dev supercollider-language csound libcsound64-dev  # the engines: plug-ins, tests
    gstreamer1.0-tools gstreamer1.0-plugins-bad gstreamer1.0-plugins-good  # their tests: GStreamer's lv2 element, wavenc
    dpf-source                          # the VST3 and CLAP plug-ins: DPF's wrappers; our test hosts: its CLAP and VST3 C headers
    locales                             # their tests: a German locale built with localedef (a state loaded where 0,5 is a number)
    dpkg-dev lintian                    # the Debian package: dpkg-shlibdeps, its check
    python3                             # the exp2 table's generator, the benchmark report
    emscripten binaryen nodejs          # wasm: the browser build, its tests under node
    chromium                            # wasm: the browser tests (headless)
)
# npm for the browser tests' lockfile; a Node.js from elsewhere brings its own.
command -v npm >/dev/null 2>&1 || packages+=(npm)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: every package is present"
    exit 0
fi

echo "setup: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
fi
apt_get() { as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"; }
# The package lists' lock is not dpkg's: another update holding it is waited out here.
for attempt in 1 2 3 4 5 6; do
    apt_get update -q && break
    [ "$attempt" -lt 6 ] || exit 1
    echo "setup: apt-get update failed (another apt run?); trying again in 20 s"
    sleep 20
done
apt_get install -y -q --no-install-recommends "${missing[@]}"
