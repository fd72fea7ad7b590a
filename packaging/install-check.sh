#!/usr/bin/env bash
# Installs a built tree into a scratch DESTDIR, checks the standard layout and runs the
# desktop-entry and AppStream validators on what was installed.
# Usage: install-check.sh <cmake> <build-dir> <app-id>
set -euo pipefail
cmake=$1 build=$2 app_id=$3

dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" "$cmake" --install "$build" --prefix /usr >/dev/null
root="$dest/usr"

fail=0
expect() {
    if [ ! -e "$root/$1" ]; then
        echo "missing after install: $1" >&2
        fail=1
    fi
}
expect bin/orvane
expect share/orvane/style.qss
expect share/orvane/app_icon.svg
expect share/orvane/icons/symbols.json
expect share/orvane/icons/up_arrow.svg
expect share/orvane/icons/down_arrow.svg
expect "share/applications/$app_id.desktop"
expect "share/metainfo/$app_id.metainfo.xml"
expect share/man/man1/orvane.1.gz
expect "share/mime/packages/$app_id.xml"
expect share/doc/orvane/copyright
for size in 16 24 32 48 64 128 256 512; do
    expect "share/icons/hicolor/${size}x${size}/apps/$app_id.png"
done
expect "share/icons/hicolor/scalable/apps/$app_id.svg"
if [ -n "$(ls "$root/share/orvane/icons/symbols/" 2>/dev/null | head -1)" ]; then :; else
    echo "no symbol pictures in share/orvane/icons/symbols" >&2
    fail=1
fi
# Data files belong in share/, not beside the binary.
if [ "$(ls "$root/bin")" != "orvane" ]; then
    echo "bin/ holds more than the program: $(ls "$root/bin" | tr '\n' ' ')" >&2
    fail=1
fi
for size in 16 24 32 48 64 128 256 512; do
    png="$root/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    [ -e "$png" ] || continue
    # Width and height sit at bytes 16..23 of the PNG header.
    got=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
    if [ "$got" != "${size}x${size}" ]; then
        echo "icon $size is $got" >&2
        fail=1
    fi
done

desktop-file-validate "$root/share/applications/$app_id.desktop" || fail=1
grep -q 'MimeType=.*application/x-orvane-project' "$root/share/applications/$app_id.desktop" || {
    echo "the desktop entry does not offer the project type" >&2
    fail=1
}
# The MIME package is well-formed and names the project ending.
python3 - "$root/share/mime/packages/$app_id.xml" <<'PY' || fail=1
import sys, xml.etree.ElementTree as ET
ns = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
t = ET.parse(sys.argv[1]).getroot().find("m:mime-type", ns)
assert t is not None and t.get("type") == "application/x-orvane-project", "no project type"
assert any(g.get("pattern") == "*.orvane" for g in t.findall("m:glob", ns)), "no *.orvane glob"
PY
appstreamcli validate --no-net "$root/share/metainfo/$app_id.metainfo.xml" || fail=1
exit $fail
