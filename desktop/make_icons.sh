#!/usr/bin/env bash
# Renders the icon's PNG sizes from the SVG (needs rsvg-convert, Debian
# package librsvg2-bin). The PNGs are committed; run this after editing the SVG.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$here/icons/video-converter.svg" -o "$here/icons/video-converter-$size.png"
done
