#!/usr/bin/env bash
# Fails when a C++ file differs from what clang-format makes of it with the
# checked-in .clang-format. Fix with: clang-format -i FILE...
# Skipped, with a message, only where clang-format is not installed
# (scripts/deps.sh installs it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
    echo "check-format: SKIPPED, clang-format is not installed (scripts/deps.sh installs it)"
    exit 0
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.h' '*.cpp')
else
    mapfile -t files < <(find . \( -path ./build -o -path ./dist -o -path './.*' \) -prune -o \
                             -type f \( -name '*.h' -o -name '*.cpp' \) -print | sed 's|^\./||' | sort)
fi
bad=()
for f in "${files[@]}"; do
    "$format" --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ "${#bad[@]}" -gt 0 ]; then
    echo "check-format: not formatted as .clang-format says ($("$format" --version)):"
    printf '  %s\n' "${bad[@]}"
    echo "  fix with: $format -i ${bad[*]}"
    exit 1
fi
echo "check-format: ${#files[@]} files formatted as .clang-format says"
