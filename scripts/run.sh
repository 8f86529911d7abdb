#!/usr/bin/env bash
# Builds Tovrane and starts it under Wine, in a demo prefix seeded with AutoCAD
# 2008 and 2010 profiles, their support folders and a few planted start-up
# files. Uses the current X display, or Xvfb (with a screenshot) when there is none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/build-win64.sh
build_win64 Tovrane

. scripts/wine-env.sh
had_display=${DISPLAY:-}
trap wine_down EXIT
trap "exit 130" INT TERM
wine_up "$root/build/demo-prefix"
. scripts/demo-seed.sh
seed_demo

app_dir="$WINEPREFIX/drive_c/Tovrane"
mkdir -p "$app_dir"
cp build/win64/bin/Tovrane.exe "$app_dir/"
echo "Starting Tovrane (C:\\Tovrane\\Tovrane.exe) on display $DISPLAY; end it with its exit button."
cd "$app_dir"
if [ -n "$had_display" ]; then
    "$WINE" 'C:\Tovrane\Tovrane.exe'
else
    "$WINE" 'C:\Tovrane\Tovrane.exe' &
    app=$!
    sleep 5
    import -window root "$root/build/demo-screenshot.png" 2>/dev/null &&
        echo "No display here: a screenshot of the Xvfb screen is in build/demo-screenshot.png."
    echo "The program runs on Xvfb $DISPLAY; press Ctrl+C to end it."
    wait "$app"
fi
