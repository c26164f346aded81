#!/usr/bin/env bash
# Writes every output of rectfit-cli for a fixed table of runs into one folder, so that two builds
# can be compared byte for byte: scripts/golden-outputs.sh CLI OUT, then diff -r OUT1 OUT2.
# The table: the default ellipse, a long run, a coarse ellipse and the file contours in docs/.
set -euo pipefail
cli=$(realpath "$1")
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$2"
out=$(realpath "$2")
# The contour files are named from the top of the tree, so the outputs that name them (the JSON's
# "file") are the same wherever the tree is checked out.
cd "$top"

run() {  # run NAME ARGS...: every output of one run under NAME.*
  local name=$1
  shift
  local to=$out/$name
  "$cli" --locale C "$@" --json --save "$to.save.txt" --records "$to.records.csv" \
    --picture "$to.picture.png" --graph "$to.graph.png" >"$to.json" 2>"$to.err" || true
  "$cli" --locale C "$@" >"$to.plain" 2>>"$to.err" || true
  "$cli" --locale C "$@" --picture "$to.moves.png" --moves >/dev/null 2>>"$to.err" || true
}

run default
"$cli" --locale ru_RU >"$out/default.ru.plain"
run long --ellipse 5 3 2000 --step 0.005 --threshold 0.02
run coarse --ellipse 5 3 10
for f in diamond l-shape star bowtie; do
  run "$f" --file "docs/contours/$f.txt" --step 0.25 --threshold 0.12
done
