#!/usr/bin/env bash
# Renders the icon's PNG sizes from its SVG (rsvg-convert, Debian's librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" org.rectfit.rectfit.svg -o "org.rectfit.rectfit-$size.png"
done
