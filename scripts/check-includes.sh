#!/usr/bin/env bash
# Fails when a source file includes a header of a folder that stands above its
# own in the order below. A file may include headers of its own folder and of
# any folder listed before it; every folder that holds sources must be listed.
# Two rules more: a portable folder (built natively too) includes nothing of a
# win32/ or memory/ folder (the native tests may use the memory fake), and
# the scanner builds on nothing of the window's session.
# Usage: check-includes.sh [ROOT]   (the checkout when not given)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

# Lowest first. A subfolder stands above its parent: it builds on it.
order="
platform
platform/memory
platform/win32
res
web
log
settings
discovery
cleanup
cleanup/win32
session
commands
scan
scan/win32
app
tests/common
tests/native
tests/native/scan
tests/autocad
tests/fuzz
tests/wine
tests/e2e
bench
tools
"

declare -A rank
n=0
for folder in $order; do
    rank[$folder]=$n
    n=$((n + 1))
done

# Built natively too: no Win32 code of their own, none of the fake's.
portable="platform log settings discovery cleanup session commands scan tests/native tests/native/scan tests/fuzz"
# The memory fake is for the tests.
fake_ok="tests/native tests/native/scan tests/fuzz"
# What the window's session is made of: the scanner stands beside it.
session="session commands app"
scanner="scan scan/win32"

in_list() {  # in_list WORD LIST
    local w
    for w in $2; do [ "$w" = "$1" ] && return 0; done
    return 1
}

failed=0
checked=0
cd "$root"
while IFS= read -r file; do
    file=${file#./}
    folder=$(dirname "$file")
    if [ -z "${rank[$folder]+x}" ]; then
        echo "check-includes: $file: folder $folder is not in the order list (scripts/check-includes.sh)"
        failed=1
        continue
    fi
    checked=$((checked + 1))
    while IFS=: read -r line header; do
        target=$(dirname "$header")
        if [ -z "${rank[$target]+x}" ]; then
            echo "check-includes: $file:$line includes \"$header\" from $target, which is not in the order list"
            failed=1
        elif [ "${rank[$target]}" -gt "${rank[$folder]}" ]; then
            echo "check-includes: $file:$line includes \"$header\": $target stands above $folder"
            failed=1
        elif in_list "$folder" "$portable" && [[ $target == */win32 || $target == */win32/* ]]; then
            echo "check-includes: $file:$line includes \"$header\": $folder is portable, $target is Win32 code"
            failed=1
        elif in_list "$folder" "$portable" && ! in_list "$folder" "$fake_ok" &&
            [[ $target == */memory || $target == */memory/* ]]; then
            echo "check-includes: $file:$line includes \"$header\": $folder is built into the programs, $target is the tests' fake"
            failed=1
        elif in_list "$folder" "$scanner" && in_list "$target" "$session"; then
            echo "check-includes: $file:$line includes \"$header\": the scanner ($folder) builds without the window's session ($target)"
            failed=1
        fi
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/[^"]*"' "$file" |
                 sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
done < <(find . \( -path ./build -o -path ./dist -o -path './.*' \) -prune -o -type f \
             \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \
                -o -name '*.rc' -o -name '*.rc.in' \) -print | sort)

[ "$failed" -eq 0 ] || exit 1
echo "check-includes: $checked files, every include points down the order"
