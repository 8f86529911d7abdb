#!/usr/bin/env bash
# Checks the sources of a 32-bit MinGW build (configured with
# CMAKE_EXPORT_COMPILE_COMMANDS) with clang for what GCC does not see: a cast
# between calling conventions (a cdecl function passed as a stdcall window
# procedure, callback or thread function runs on x64 and corrupts the stack on
# x86), and casts that change a function's type or truncate a pointer.
#   scripts/check-x86-casts.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: check-x86-casts.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
db="$build/compile_commands.json"
[ -f "$db" ] || { echo "check-x86-casts: no $db" >&2; exit 1; }
command -v clang++ >/dev/null || { echo "check-x86-casts: clang++ is not installed" >&2; exit 1; }
gcc_dir=$(dirname "$(i686-w64-mingw32-g++-posix -print-libgcc-file-name)")
version=$(basename "$gcc_dir")
cxx_inc=/usr/lib/gcc/i686-w64-mingw32/$version/include/c++

# One line per project source: its file, then its defines and include folders.
python3 - "$db" "$root" >"$build/x86-casts.args" <<'EOF'
import json, shlex, sys
db, root = sys.argv[1], sys.argv[2]
for e in json.load(open(db)):
    f = e['file']
    if not f.startswith(root + '/') or '/googletest/' in f or not f.endswith('.cpp'):
        continue
    args = shlex.split(e['command'])
    keep, i = [], 0
    while i < len(args):
        a = args[i]
        if a.startswith('@'):  # a response file of include folders
            keep += shlex.split(open(e['directory'] + '/' + a[1:]).read())
        elif a.startswith(('-D', '-I', '-std=')):
            keep.append(a)
        elif a in ('-isystem', '-I'):
            keep += [a, args[i + 1]]
            i += 1
        i += 1
    print(shlex.join([f] + keep))
EOF

check() {
    eval "set -- $1"
    local file=$1
    shift
    clang++ --target=i686-w64-windows-gnu --sysroot=/usr/i686-w64-mingw32 -fsyntax-only \
        -isystem "$cxx_inc" -isystem "$cxx_inc/i686-w64-mingw32" "$@" \
        -Wno-everything -Werror=cast-calling-convention -Werror=cast-function-type \
        -Werror=int-to-pointer-cast -Werror=pointer-to-int-cast -Werror=shorten-64-to-32 \
        "$file"
}

failed=0 running=0
while read -r line; do
    if [ "$running" -ge "$(nproc)" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
    check "$line" &
    running=$((running + 1))
done <"$build/x86-casts.args"
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
[ "$failed" -eq 0 ] && echo "check-x86-casts: $(wc -l <"$build/x86-casts.args") files, no unsafe casts"
exit "$failed"
