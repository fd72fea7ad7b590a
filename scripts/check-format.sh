#!/usr/bin/env bash
# Fails when a C++ source differs from what clang-format makes of it (.clang-format at the top).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find src tests bench -name '*.cpp' -o -name '*.h' | sort)
if ! clang-format-14 --dry-run --Werror "${files[@]}" 2> /tmp/orvane-format.$$; then
    grep -E '^[^ ].*: (error|warning):' /tmp/orvane-format.$$ | cut -d: -f1 | sort -u | sed 's/^/unformatted: /'
    rm -f /tmp/orvane-format.$$
    echo "Run: clang-format-14 -i <file> (or: make format)" >&2
    exit 1
fi
rm -f /tmp/orvane-format.$$
