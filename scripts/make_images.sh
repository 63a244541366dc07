#!/usr/bin/env bash
# Renders the images of the resource folder from their SVG sources:
# res/src/<name>.svg -> res/images/<name>.png (32-bit RGBA, the SVG's own size),
# and the program's icon at the desktop's icon sizes:
# res/src/logo_about.svg -> dist/icons/<N>x<N>/lessonmate.png.
# A developer step: the PNGs are committed, so builds and tests never run this.
# Uses rsvg-convert (Debian package librsvg2-bin) when present, else ImageMagick.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
src="$top/res/src"
out="$top/res/images"
mkdir -p "$out"

# render SVG PNG [SIZE]: SIZE x SIZE pixels when given, else the SVG's own size.
render() {
  local svg=$1 png=$2 size=${3:-}
  if command -v rsvg-convert >/dev/null; then
    rsvg-convert --format=png ${size:+--width=$size --height=$size} --output="$png" "$svg"
  elif [[ -n "$size" ]]; then
    # Rasterised large enough first, so small sizes are scaled down, never up.
    convert -background none -density 576 "$svg" -resize "${size}x${size}" "PNG32:$png"
  else
    convert -background none "$svg" "PNG32:$png"
  fi
}

for svg in "$src"/*.svg; do
  name=$(basename "$svg" .svg)
  render "$svg" "$out/$name.png"
  echo "res/images/$name.png"
done

for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$top/dist/icons/${size}x${size}"
  render "$src/logo_about.svg" "$top/dist/icons/${size}x${size}/lessonmate.png" "$size"
  echo "dist/icons/${size}x${size}/lessonmate.png"
done
