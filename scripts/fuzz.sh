#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang and runs each for a
# while from its checked-in seed corpus (copied first: the corpus in the
# tree stays as it is). The test command runs them for a few seconds each;
# a longer run finds more: scripts/fuzz.sh 600
# Usage: fuzz.sh [SECONDS_PER_TARGET]   (default 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-3}
build=$root/build/fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOVRANE_FUZZ=ON -DTOVRANE_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_Rules fuzz_Manifest fuzz_Args fuzz_ProfileText \
    >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in Rules Manifest Args ProfileText; do
    corpus=$work/$target
    mkdir -p "$corpus"
    cp "$root/tests/fuzz/corpus/$target"/* "$corpus"/
    # A crash leaves its input in the work folder and fails the run.
    if ! (cd "$work" && "$build/bin/fuzz_$target" -max_total_time="$seconds" -max_len=65536 \
            -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus" >"$work/$target.log" 2>&1); then
        echo "fuzz: $target found a fault:"
        tail -n 40 "$work/$target.log"
        exit 1
    fi
    echo "fuzz: $target: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" |
        grep -o '[0-9]*$') inputs in ${seconds} s, no fault"
done
