#!/usr/bin/env bash
# Rebuilds the icons made from resources/app_icon.svg: resources/app_icon.ico (window icon)
# and the hicolor PNG sizes in packaging/icons/ that `cmake --install` puts in share/icons.
# Needs rsvg-convert (librsvg2-bin) to rasterise and ImageMagick to pack the sizes.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
src="$root/resources/app_icon.svg"
out="$root/resources/app_icon.ico"
sizes=(16 32 48 64 128 256)
hicolor_sizes=(16 24 32 48 64 128 256 512)

for tool in rsvg-convert convert identify; do
    command -v "$tool" >/dev/null || { echo "make-icon: $tool is missing" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

pngs=()
for s in "${sizes[@]}"; do
    rsvg-convert --width "$s" --height "$s" --format png "$src" --output "$work/$s.png"
    pngs+=("$work/$s.png")
done

# Full 32-bit colour in every size; a palette would band the small ones.
convert "${pngs[@]}" -type TrueColorAlpha "$out"

# The icon must carry every size, or Windows scales the nearest one.
found="$(identify -format '%wx%h\n' "$out" | sort -n | tr '\n' ' ')"
for s in "${sizes[@]}"; do
    case " $found" in *" ${s}x${s} "*) ;; *) echo "make-icon: size $s missing in $out" >&2; exit 1 ;; esac
done
echo "wrote $out ($found)"

for s in "${hicolor_sizes[@]}"; do
    rsvg-convert --width "$s" --height "$s" --format png "$src" --output "$root/packaging/icons/$s.png"
done
echo "wrote packaging/icons/{${hicolor_sizes[*]}}.png"
