#!/usr/bin/env bash
# Fails when the 32-bit release imports a Windows function that is not on the
# list of functions checked to exist on Windows 7 (scripts/win7-imports.txt).
# A newer function must be loaded with GetProcAddress and a fallback instead;
# a function added to the list must be one that Windows 7 exports.
set -euo pipefail
exe=${1:?usage: check-imports.sh Tovrane.exe|TovraneScan.exe}
list="$(dirname "$0")/win7-imports.txt"
imports=$(i686-w64-mingw32-objdump -p "$exe" |
    awk '/DLL Name:/ {dll=tolower($3)} /^\t[ 0-9a-f]+\t *[0-9]+ / && dll != "" {print dll "!" $3}' |
    sort -u)
[ -n "$imports" ] || { echo "check-imports: no imports read from $exe"; exit 1; }
# The DLLs loaded at their first call (cmake/DelayLoad.cmake) are not in the
# import table: their functions come from the definitions the build made.
delay_dir="$(dirname "$exe")/../delay"
if compgen -G "$delay_dir/*.def" >/dev/null; then
    delayed=$(for def in "$delay_dir"/*.def; do
        awk '/^LIBRARY/ {dll=tolower($2); next} /^EXPORTS/ {next} NF {sub(/@.*/, "", $1); print dll "!" $1}' "$def"
    done)
    imports=$(printf '%s\n%s\n' "$imports" "$delayed" | sort -u)
fi
unknown=$(comm -23 <(echo "$imports") <(grep -v '^#' "$list" | sed '/^$/d' | sort -u))
if [ -n "$unknown" ]; then
    echo "check-imports: $exe imports functions not known to exist on Windows 7:"
    echo "$unknown" | sed 's/^/  /'
    exit 1
fi
echo "check-imports: $(echo "$imports" | wc -l) imports of $exe, all on Windows 7"
