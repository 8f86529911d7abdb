#!/usr/bin/env bash
# Builds and runs the benchmarks under Wine; they print their ratios.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/build-win64.sh
build_win64 protection_bench watch_bench window_bench scan_bench drive_bench sweep_bench
. scripts/wine-env.sh
trap wine_down EXIT
trap "exit 130" INT TERM
TOVRANE_OWN_DISPLAY=1 wine_up "$root/build/bench-prefix"
"$WINE" build/win64/bin/protection_bench.exe
"$WINE" build/win64/bin/watch_bench.exe
"$WINE" build/win64/bin/window_bench.exe
"$WINE" build/win64/bin/scan_bench.exe
"$WINE" build/win64/bin/drive_bench.exe
"$WINE" build/win64/bin/sweep_bench.exe
