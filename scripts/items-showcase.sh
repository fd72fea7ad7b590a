#!/bin/sh
# Builds the canvas item showcase and takes a screenshot of it on a virtual screen; beside it
# the image output (<output>-image.png) and the PDF page (<output>.pdf, rasterised to
# <output>-pdf.png with pdftocairo at 300 dpi, the picture's own scale).
# Usage: scripts/items-showcase.sh [build-dir] [output.png]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$build/items-showcase.png}
cmake --build "$build" --target canvas_items_showcase
# Sanitizer builds: leaks inside system libraries are known and suppressed.
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bin/canvas_items_showcase" "$out"
base=${out%.png}
pdftocairo -png -r 300 -singlefile "$base.pdf" "$base-pdf"
echo "wrote $base-pdf.png"
