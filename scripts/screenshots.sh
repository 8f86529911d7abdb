#!/usr/bin/env bash
# Renders the main window, the widened window and the confirmation dialog
# under Wine + Xvfb to PNG files in docs/, against the demo AutoCAD profiles,
# at 100 % (main.png, ...), 150 % (main-150.png, ...) and 200 % (...-200.png);
# at 100 % also a USB stick's scan (drive.png) and the tray's notification of one
# (notification.png).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/build-win64.sh
build_win64 Tovrane shoot
. scripts/wine-env.sh
trap wine_down EXIT
trap "exit 130" INT TERM
rm -rf build/shots-prefix
TOVRANE_OWN_DISPLAY=1 TOVRANE_DESKTOP=1600x1200 wine_up "$root/build/shots-prefix"
. scripts/demo-seed.sh
seed_demo
out=$(mktemp -d)
for dpi in 96 144 192; do
    suffix=$([ "$dpi" = 96 ] && echo "" || echo "-$((dpi * 100 / 96))")
    # The DPI is read when Wine's processes start.
    "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
    "$WINESERVER" -k; "$WINESERVER" -w; "$WINESERVER" -p
    # At 100 % also a stick plugged in (the prefix's removable drive R:).
    "$WINE" build/win64/bin/shoot.exe "Z:${out//\//\\}" "$suffix" $([ "$dpi" = 96 ] && echo --drive) >/dev/null
done
mkdir -p docs
for f in "$out"/*.bmp; do
    convert "$f" "docs/$(basename "${f%.bmp}").png"
    echo "docs/$(basename "${f%.bmp}").png"
done
rm -rf "$out"
