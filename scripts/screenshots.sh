#!/usr/bin/env bash
# Renders the main window and the widened window under Wine + Xvfb to PNG
# files in docs/, against the demo AutoCAD profiles.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/deps.sh
tovrane_deps
cmake -S . -B build/win64 -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build build/win64 -j"$(nproc)" --target Tovrane shoot >/dev/null
. scripts/wine-env.sh
trap wine_down EXIT
trap "exit 130" INT TERM
rm -rf build/shots-prefix
TOVRANE_OWN_DISPLAY=1 wine_up "$root/build/shots-prefix"
. scripts/demo-seed.sh
seed_demo
out=$(mktemp -d)
"$WINE" build/win64/bin/shoot.exe "Z:${out//\//\\}"
mkdir -p docs
for f in "$out"/*.bmp; do
    convert "$f" "docs/$(basename "${f%.bmp}").png"
    echo "docs/$(basename "${f%.bmp}").png"
done
rm -rf "$out"
