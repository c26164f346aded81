#!/usr/bin/env bash
# Takes the main window's pictures from the running window on the offscreen platform:
#   docs/main-ellipse.png  Calculate on the defaults (Russian locale, decimal comma)
#   docs/main-file.png     file mode with tests/data/diamond.txt opened and calculated
#   docs/main-english.png  Calculate on the defaults under an English locale
# Expects a build in $BUILD (default build); `make screenshots` builds first.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
shooter="$BUILD/gui/app/rectfit-screenshots"
[[ -x "$shooter" ]] || { echo "no $shooter: run make build first" >&2; exit 1; }

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir -p "$folder/contours"
cp tests/data/diamond.txt "$folder/contours/diamond.txt"

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$folder/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p docs
"$shooter" ellipse docs/main-ellipse.png
echo "docs/main-ellipse.png"
"$shooter" english docs/main-english.png
echo "docs/main-english.png"
if "$shooter" file "$folder/contours/diamond.txt" docs/main-file.png; then
  echo "docs/main-file.png"
else
  echo "docs/main-file.png not taken: the file-mode run reported an error" >&2
  exit 1
fi
