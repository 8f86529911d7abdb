#!/usr/bin/env bash
# Builds everything and runs every test: native (with AddressSanitizer and
# UBSan), then the Windows x86_64 build under Wine (integration, end-to-end,
# the installer, a standard user), then the 32-bit release build: its casts
# checked, and the very Tovrane.exe and installer that ship driven end to end
# under 32-bit Wine, which runs through qemu (scripts/win32-env.sh), in a
# 32-bit prefix and under WOW64. TOVRANE_SKIP_WIN32_TESTS=1 builds and checks
# the 32-bit release without running it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
start=$(date +%s)
stage() { echo "== $* (at $(( $(date +%s) - start )) s)"; }

. scripts/deps.sh
tovrane_deps
. scripts/win32-env.sh
run32=1
if [ "${TOVRANE_SKIP_WIN32_TESTS:-}" = 1 ]; then
    run32=
    echo "== TOVRANE_SKIP_WIN32_TESTS=1: the 32-bit release is built and checked, not run"
else
    win32_deps
    win32_emu_check
fi
jobs=$(nproc)

stage "include order, format, policy template and fleet scripts"
tests/scripts/check-includes-test.sh | tail -n 1
scripts/check-includes.sh
scripts/check-format.sh
tests/scripts/check-fleet-files-test.sh | tail -n 1
scripts/check-fleet-files.sh

. scripts/wine-env.sh
cleanup() {
    wine_down
    win32_emu_down
}
trap cleanup EXIT
trap "exit 130" INT TERM

stage "native build and tests"
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/native -j"$jobs"
ctest --test-dir build/native -j"$jobs" --output-on-failure

stage "fuzzing what outside input reaches (a few seconds a target)"
scripts/fuzz.sh 3

stage "Windows x86_64 build"
cmake -S . -B build/win64 -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build build/win64 -j"$jobs"

stage "Windows i686 release build: installer, portable zip, import and cast checks"
cmake -S . -B build/win32 -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DTOVRANE_TESTS=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" >/dev/null
cmake --build build/win32 -j"$jobs" --target Tovrane TovraneScan installer portable ${run32:+x86_tests}
scripts/check-imports.sh build/win32/bin/Tovrane.exe
scripts/check-imports.sh build/win32/bin/TovraneScan.exe
scripts/check-x86-casts.sh build/win32

stage "standard-user tests under Wine (an unprivileged account)"
scripts/standard-user-test.sh "$root/build/win64/bin"

stage "tests under Wine"
# With the emulation in place the 64-bit prefix also gets its 32-bit half
# (syswow64), for the WOW64 cases.
[ -n "$run32" ] && win32_emu_up
rm -rf build/win64/wineprefix
TOVRANE_OWN_DISPLAY=1 wine_up "$root/build/win64/wineprefix"
ctest --test-dir build/win64 -j1 --output-on-failure
if [ -z "$run32" ]; then
    stage "done"
    exit 0
fi

stage "the 32-bit release on 64-bit Wine (WOW64; 32-bit Wine emulated)"
ctest --test-dir build/win32 -L wow64 -j1 --no-tests=error --output-on-failure
wine_down

stage "the 32-bit release on 32-bit Wine (emulated)"
WINE=$WINE32
export WINEARCH=win32
rm -rf build/win32/wineprefix
TOVRANE_OWN_DISPLAY=1 wine_up "$root/build/win32/wineprefix"
ctest --test-dir build/win32 -L x86 -j1 --no-tests=error --output-on-failure
stage "done"
