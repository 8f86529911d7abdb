#!/usr/bin/env bash
# The fleet-files check passes the checkout and fails a copy with each kind
# of disagreement put in: an event ID no message defines, a scanner option
# that does not exist, --repair used without asking --help, a policy string
# missing in one language, a template that is no XML, a wrong version.
set -euo pipefail
src="$(cd "$(dirname "$0")/../.." && pwd)"
check="$src/scripts/check-fleet-files.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

copy() {
    rm -rf "$tree"/*
    mkdir -p "$tree/settings" "$tree/log" "$tree/res" "$tree/scan" "$tree/installer"
    cp "$src/settings/Options.h" "$tree/settings/"
    cp "$src/log/Events.h" "$tree/log/"
    cp "$src/res/Messages.mc" "$tree/res/"
    cp "$src/scan/Options.cpp" "$tree/scan/"
    cp "$src/CMakeLists.txt" "$tree/"
    cp -r "$src/installer/PolicyDefinitions" "$tree/installer/"
    cp -r "$src/deploy" "$tree/"
}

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

copy
expect pass "the checkout's files"

copy
sed -i 's/EventID=1000 or/EventID=1000 or EventID=1234 or/' "$tree/deploy/Tovrane-Subscription.xml"
expect fail "a subscription asking for an event no message defines"

copy
sed -i 's/--all-users/--every-user/' "$tree/deploy/Detect-TovraneFindings.ps1"
expect fail "a script passing an option TovraneScan does not have"

copy
sed -i 's/(\& $scan --help)/(\& $scan)/' "$tree/deploy/Remediate-TovraneFindings.ps1"
expect fail "--repair used without asking --help"

copy
sed -i '/<string id="AutoHide_Help">/d' "$tree/installer/PolicyDefinitions/zh-CN/Tovrane.adml"
expect fail "a policy's text missing in Chinese"

copy
sed -i 's|</policies>|</policy>|' "$tree/installer/PolicyDefinitions/Tovrane.admx"
expect fail "a template that is not well-formed"

copy
sed -i 's/valueName="AutoKill"/valueName="AutoKil"/' "$tree/installer/PolicyDefinitions/Tovrane.admx"
expect fail "a policy for no option"

copy
sed -i "s/\$Version = '1.0.0'/\$Version = '0.9.0'/" "$tree/deploy/Detect-TovraneInstalled.ps1"
expect fail "a detection script for another version"

copy
sed -i 's/^    kFailure = 1900,/    kFailure = 1901,/' "$tree/log/Events.h"
sed -i 's/^    kCommandError = 1901,/    kCommandError = 1902,/' "$tree/log/Events.h"
expect fail "the program's IDs and the message table apart"

copy
printf '\nif ($x) { Write-Output "("\n' >>"$tree/deploy/Detect-TovraneInstalled.ps1"
expect fail "an unclosed brace"

echo "$failures failed"
[ "$failures" -eq 0 ]
