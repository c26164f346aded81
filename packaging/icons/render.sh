#!/usr/bin/env bash
# Renders the icon's PNG sizes (rsvg-convert, Debian's librsvg2-bin): the small sizes from the
# drawing made for them, the others from the full one.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24; do
  rsvg-convert -w "$size" -h "$size" org.rectfit.rectfit-small.svg -o "org.rectfit.rectfit-$size.png"
done
for size in 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" org.rectfit.rectfit.svg -o "org.rectfit.rectfit-$size.png"
done
