#!/usr/bin/env bash
# Renders the images of the resource folder from their SVG sources:
# res/src/<name>.svg -> res/images/<name>.png (32-bit RGBA, the SVG's own size).
# A developer step: the PNGs are committed, so builds and tests never run this.
# Uses rsvg-convert (Debian package librsvg2-bin) when present, else ImageMagick.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
src="$top/res/src"
out="$top/res/images"
mkdir -p "$out"

render() {
  local svg=$1 png=$2
  if command -v rsvg-convert >/dev/null; then
    rsvg-convert --format=png --output="$png" "$svg"
  else
    convert -background none "$svg" "PNG32:$png"
  fi
}

for svg in "$src"/*.svg; do
  name=$(basename "$svg" .svg)
  render "$svg" "$out/$name.png"
  echo "res/images/$name.png"
done
