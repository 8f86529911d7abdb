#!/usr/bin/env bash
# Builds and runs the benchmarks under Wine; they print their ratios.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/deps.sh
tovrane_deps
cmake -S . -B build/win64 -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build build/win64 -j"$(nproc)" --target protection_bench >/dev/null
. scripts/wine-env.sh
trap wine_down EXIT
trap "exit 130" INT TERM
TOVRANE_OWN_DISPLAY=1 wine_up "$root/build/bench-prefix"
"$WINE" build/win64/bin/protection_bench.exe
