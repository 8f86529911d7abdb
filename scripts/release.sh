#!/usr/bin/env bash
# Builds the 32-bit release: Tovrane.exe, TovraneScan.exe, the installer and a
# portable zip, in dist/.
#   TOVRANE_SITE_BASE=https://www.example.com scripts/release.sh
# sets the maker's site address (banner, about and download pages); without it
# the build's default placeholder stays.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/deps.sh
tovrane_deps
site=()
[ -n "${TOVRANE_SITE_BASE:-}" ] && site=(-DTOVRANE_SITE_BASE="$TOVRANE_SITE_BASE")
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTOVRANE_TESTS=OFF "${site[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" >/dev/null
cmake --build build/release -j"$(nproc)" --target Tovrane TovraneScan installer portable
scripts/check-imports.sh build/release/bin/Tovrane.exe
scripts/check-imports.sh build/release/bin/TovraneScan.exe
mkdir -p dist
cp build/release/bin/Tovrane.exe build/release/bin/TovraneScan.exe build/release/Tovrane-*-setup.exe build/release/Tovrane-*-portable.zip dist/
ls -l dist
