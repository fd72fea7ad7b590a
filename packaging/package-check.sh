#!/usr/bin/env bash
# Builds the Debian packages of a built tree into a scratch folder and checks that the
# program ships stripped while its debug symbols sit in the separate -dbgsym package,
# found by the program's build id.
# Usage: package-check.sh <cpack> <build-dir>
set -euo pipefail
cpack=$1 build=$2

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && "$cpack" -G DEB -B "$out" >/dev/null)

fail=0
deb=$(ls "$out"/orvane_*.deb)
ddeb=$(ls "$out"/orvane-dbgsym_*.ddeb 2>/dev/null || true)
dpkg-deb -x "$deb" "$out/main"
program="$out/main/usr/bin/orvane"
if readelf -S "$program" | grep -Eq '\.(symtab|debug_[a-z]+)'; then
    echo "the packaged program is not stripped" >&2
    fail=1
fi
if [ -z "$ddeb" ]; then
    echo "no orvane-dbgsym package" >&2
    exit 1
fi
id=$(readelf -n "$program" | awk '/Build ID/ {print $3}')
dpkg-deb -x "$ddeb" "$out/dbg"
symbols="$out/dbg/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
if [ ! -f "$symbols" ] || ! readelf -S "$symbols" | grep -q '\.debug_info'; then
    echo "the dbgsym package lacks the program's debug symbols (build id $id)" >&2
    fail=1
fi
# Opened at run time, not linked: only the package's own list names it.
dpkg-deb -f "$deb" Depends | grep -q 'libtesseract5' || {
    echo "the package does not depend on the text recognition engine" >&2
    fail=1
}
dpkg-deb -f "$ddeb" Depends | grep -q '^orvane (=' || {
    echo "the dbgsym package does not depend on its program's version" >&2
    fail=1
}
exit $fail
