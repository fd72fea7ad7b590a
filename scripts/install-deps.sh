#!/usr/bin/env bash
# Installs every Debian package Orvane needs to build, test and run.
# Idempotent: does nothing (quickly) when everything is already present.
set -euo pipefail

# Usage: install-deps.sh [run|test|bench]   (default: test)
#   run    what building and running need
#   test   run + the test tools
#   bench  run + the benchmark library
# Build and run.
RUN_PACKAGES=(
    build-essential cmake pkg-config ninja-build libzip-dev file
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins qt6-translations-l10n
    qt6-tools-dev qt6-l10n-tools
    libgl-dev zlib1g-dev libdeflate-dev libjpeg62-turbo-dev libxcb1-dev
    fonts-liberation2 fonts-comic-neue fonts-noto-color-emoji fontconfig
    libtesseract-dev tesseract-ocr-eng tesseract-ocr-deu
)
# Tests, fuzzing (clang's libFuzzer) and the real-window checks.
TEST_PACKAGES=(
    libgtest-dev googletest
    clang-14 libclang-rt-14-dev clang-format-14
    xvfb xauth imagemagick librsvg2-bin poppler-utils
    openssl python3
    dbus xdotool xdg-desktop-portal
    desktop-file-utils appstream
    fonts-dejavu-core
)
# Benchmarks: Google Benchmark, the photographed wallpapers the benchmark photos are made
# from, and the peers the whole-process figures are measured against (djpeg and cjpeg of
# libjpeg-turbo, ImageMagick's convert, gzip, the plain `tesseract` command); a display server
# and a session bus for the capture benchmark.
BENCH_PACKAGES=(
    libbenchmark-dev plasma-workspace-wallpapers libjpeg-turbo-progs imagemagick gzip
    xvfb dbus
    tesseract-ocr fonts-dejavu-core
)

case "${1:-test}" in
    run) PACKAGES=("${RUN_PACKAGES[@]}") ;;
    test) PACKAGES=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
    bench) PACKAGES=("${RUN_PACKAGES[@]}" "${BENCH_PACKAGES[@]}") ;;
    *) echo "usage: $0 [run|test|bench]" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
