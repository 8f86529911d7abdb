#!/usr/bin/env bash
# Builds everything and runs every test: native (with AddressSanitizer and
# UBSan), then the Windows build under Wine (integration, end-to-end and the
# installer). The 32-bit release build is built, packaged and its imports
# checked, but not run: 32-bit programs cannot run on these machines.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/deps.sh
tovrane_deps
jobs=$(nproc)

echo "== native build and tests"
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/native -j"$jobs"
ctest --test-dir build/native -j"$jobs" --output-on-failure

echo "== Windows x86_64 build"
cmake -S . -B build/win64 -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build build/win64 -j"$jobs"

echo "== Windows i686 release build (built, not run): installer, portable zip, import check"
cmake -S . -B build/win32 -DCMAKE_BUILD_TYPE=Release -DTOVRANE_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" >/dev/null
cmake --build build/win32 -j"$jobs" --target Tovrane TovraneScan installer portable
scripts/check-imports.sh build/win32/bin/Tovrane.exe
scripts/check-imports.sh build/win32/bin/TovraneScan.exe

echo "== tests under Wine"
. scripts/wine-env.sh
trap wine_down EXIT
trap "exit 130" INT TERM
rm -rf build/win64/wineprefix
TOVRANE_OWN_DISPLAY=1 wine_up "$root/build/win64/wineprefix"
ctest --test-dir build/win64 -j1 --output-on-failure

echo "== standard-user tests under Wine (an unprivileged account)"
wine_down
scripts/standard-user-test.sh "$root/build/win64/bin"
