#!/usr/bin/env bash
# Writes every output of rectfit-cli for a fixed table of runs into one folder, so that two builds
# can be compared byte for byte: scripts/golden-outputs.sh CLI OUT, then diff -r OUT1 OUT2.
# The table: the default ellipse, a long run, a coarse ellipse and the file contours in docs/.
set -euo pipefail
cli=$(realpath "$1")
mkdir -p "$2"
out=$(cd "$2" && pwd)
# The contour files are named relative to the tree, so the outputs that echo a file's name are
# the same wherever the tree is checked out.
cd "$(dirname "$0")/.."

run() {  # run NAME ARGS...: every output of one run under OUT/NAME.*
  local name=$out/$1
  shift
  "$cli" --locale C "$@" --json --save "$name.save.txt" --records "$name.records.csv" \
    --picture "$name.picture.png" --graph "$name.graph.png" >"$name.json" 2>"$name.err" || true
  "$cli" --locale C "$@" >"$name.plain" 2>>"$name.err" || true
  "$cli" --locale C "$@" --picture "$name.moves.png" --moves >/dev/null 2>>"$name.err" || true
}

run default
"$cli" --locale ru_RU >"$out/default.ru.plain"
run long --ellipse 5 3 2000 --step 0.005 --threshold 0.02
run coarse --ellipse 5 3 10
for f in diamond l-shape star bowtie; do
  run "$f" --file "docs/contours/$f.txt" --step 0.25 --threshold 0.12
done
