#!/usr/bin/env bash
# Fails when a source file includes a header of a folder that stands above its
# own in the order below. A file may include headers of its own folder and of
# any folder listed before it; every folder that holds sources must be listed.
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
session
discovery/report
settings/panel
protection
cleanup
cleanup/win32
scan
scan/win32
app
tests/common
tests/native
tests/native/scan
tests/autocad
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
        fi
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/[^"]*"' "$file" |
                 sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
done < <(find . \( -path ./build -o -path ./dist -o -path './.*' \) -prune -o -type f \
             \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \
                -o -name '*.rc' -o -name '*.rc.in' \) -print | sort)

[ "$failed" -eq 0 ] || exit 1
echo "check-includes: $checked files, every include points down the order"
