#!/usr/bin/env bash
# The include-order check on a small tree of its own: it passes includes that
# point down or stay in the folder, and fails an upward include and a folder
# missing from its list.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-includes.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

expect() {  # expect pass|fail WHAT
    local want=$1 what=$2 out rc=0
    out=$("$check" "$tree" 2>&1) || rc=$?
    if { [ "$want" = pass ] && [ "$rc" -ne 0 ]; } || { [ "$want" = fail ] && [ "$rc" -eq 0 ]; }; then
        echo "FAIL: $what: expected the check to $want, it said:"
        echo "$out" | sed 's/^/  /'
        failures=$((failures + 1))
    else
        echo "ok: $what"
    fi
}

mkdir -p "$tree/platform" "$tree/log" "$tree/app"
printf '#pragma once\n' >"$tree/platform/Platform.h"
printf '#include "platform/Platform.h"\n#include <string>\n' >"$tree/log/ActivityLog.h"
printf '#include "log/ActivityLog.h"\n#include "platform/Platform.h"\n#include "resource.h"\n' \
    >"$tree/app/Unit1.cpp"
expect pass "includes that point down"

printf '#include "log/ActivityLog.h"\n' >"$tree/log/ActivityLog.cpp"
expect pass "an include of the file's own folder"

printf '#pragma once\n  #  include "log/ActivityLog.h"  // planted\n' >"$tree/platform/Text.h"
expect fail "platform/ including log/"
out=$("$check" "$tree" 2>&1 || true)
case $out in
    *'platform/Text.h:2 includes "log/ActivityLog.h": log stands above platform'*) echo "ok: the message names the file, line and folders" ;;
    *) echo "FAIL: the message does not name the planted include: $out"; failures=$((failures + 1)) ;;
esac
rm "$tree/platform/Text.h"

printf '#include "app/Unit1.h"\n' >"$tree/log/ActivityLog.cpp"
expect fail "log/ including app/"
printf '#include "log/ActivityLog.h"\n' >"$tree/log/ActivityLog.cpp"

mkdir -p "$tree/extra"
printf '#include "platform/Platform.h"\n' >"$tree/extra/Thing.cpp"
expect fail "a folder that is not in the list"
rm -r "$tree/extra"

printf '#include "nowhere/Thing.h"\n' >"$tree/log/ActivityLog.cpp"
expect fail "an include of a folder that is not in the list"
printf '#include "log/ActivityLog.h"\n' >"$tree/log/ActivityLog.cpp"

mkdir -p "$tree/platform/win32" "$tree/platform/memory" "$tree/session" "$tree/scan" \
    "$tree/tests/native"
printf '#pragma once\n' >"$tree/platform/win32/Wide.h"
printf '#pragma once\n' >"$tree/platform/memory/MemoryFiles.h"
printf '#pragma once\n' >"$tree/session/Session.h"
printf '#include "platform/memory/MemoryFiles.h"\n' >"$tree/tests/native/FilesTest.cpp"
expect pass "the native tests on the memory fake"

printf '#include "platform/win32/Wide.h"\n' >"$tree/log/LogFile.cpp"
expect fail "a portable folder including Win32 code"
printf '#include "platform/win32/Wide.h"\n' >"$tree/tests/native/FilesTest.cpp"
expect fail "the native tests including Win32 code"
printf '#include "platform/memory/MemoryFiles.h"\n' >"$tree/tests/native/FilesTest.cpp"
printf '#include "platform/memory/MemoryFiles.h"\n' >"$tree/log/LogFile.cpp"
expect fail "a program's folder including the memory fake"
rm "$tree/log/LogFile.cpp"

printf '#include "session/Session.h"\n' >"$tree/scan/Scanner.cpp"
expect fail "the scanner including the window's session"
out=$("$check" "$tree" 2>&1 || true)
case $out in
    *'scan/Scanner.cpp:1 includes "session/Session.h": the scanner (scan) builds without the window'*) echo "ok: the message names the scanner rule" ;;
    *) echo "FAIL: the message does not name the scanner rule: $out"; failures=$((failures + 1)) ;;
esac
printf '#include "platform/Platform.h"\n' >"$tree/scan/Scanner.cpp"

expect pass "the tree put back"
[ "$failures" -eq 0 ] || { echo "check-includes-test: $failures failed"; exit 1; }
echo "check-includes-test: all passed"
