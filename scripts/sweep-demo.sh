#!/usr/bin/env bash
# The README's "cleaning that holds" run: the real TovraneScan.exe under Wine
# in a fresh prefix, on a machine whose AutoCAD re-infects itself (the
# samples of tests/common/SweepSamples.h): report, repair, manifest, undo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/build-win64.sh
build_win64 TovraneScan sweep_demo
. scripts/wine-env.sh
trap wine_down EXIT
trap "exit 130" INT TERM
rm -rf build/sweep-demo-prefix
TOVRANE_OWN_DISPLAY=1 wine_up "$root/build/sweep-demo-prefix" >/dev/null 2>&1
"$WINE" build/win64/bin/sweep_demo.exe | tr -d '\r'
