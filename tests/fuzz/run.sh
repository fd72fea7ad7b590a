#!/usr/bin/env bash
# Runs the libFuzzer harnesses of a fuzz build.
# Usage: run.sh <fuzz build dir> <seconds per harness> [harness ...]
# Makes the seed corpora, runs each harness once over its seeds and committed regression
# inputs (tests/fuzz/regressions/<harness>/), then fuzzes it for the given time. Any crash,
# leak, timeout or out-of-memory stops with a failure; the input lands in
# <build>/fuzz-artifacts/ and belongs in the regression folder once fixed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
seconds=$2
shift 2
if [ $# -gt 0 ]; then
    harnesses=("$@")
else
    harnesses=()
    for f in "$build"/fuzz/*_fuzzer; do harnesses+=("$(basename "$f")"); done
fi

seeds=$build/fuzz-seeds
rm -rf "$seeds"
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/fuzz_seeds" "$root/resources" "$seeds"

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Stderr of the libraries (libpng prints its errors there) is dropped; the fuzzer and the
# sanitizers keep their own copy of it.
limits=(-rss_limit_mb=2560 -timeout=25 -close_fd_mask=2)
mkdir -p "$build/fuzz-artifacts"

for h in "${harnesses[@]}"; do
    corpora=("$seeds/$h")
    if [ -d "$root/tests/fuzz/regressions/$h" ]; then
        corpora+=("$root/tests/fuzz/regressions/$h")
    fi
    dict=()
    if [ -f "$root/tests/fuzz/$h.dict" ]; then
        dict=(-dict="$root/tests/fuzz/$h.dict")
    fi
    work=$build/fuzz-corpus/$h
    mkdir -p "$work" "${corpora[0]}"
    echo "== $h: seeds and regression inputs"
    "$build/fuzz/$h" "${limits[@]}" -runs=0 "${corpora[@]}"
    echo "== $h: fuzzing for ${seconds} s"
    "$build/fuzz/$h" "${limits[@]}" "${dict[@]}" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/fuzz-artifacts/$h-" "$work" "${corpora[@]}"
done
