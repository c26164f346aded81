#!/usr/bin/env bash
# Writes every output of rectfit-cli for a fixed table of runs into one folder, so that two builds
# can be compared byte for byte: scripts/golden-outputs.sh CLI OUT, then diff -r OUT1 OUT2.
# The table: the default ellipse, a long run, a coarse ellipse and the file contours in docs/.
set -euo pipefail
cli=$(realpath "$1")
out=$2
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
cd "$out"

run() {  # run NAME ARGS...: every output of one run under NAME.*
  local name=$1
  shift
  "$cli" --locale C "$@" --json --save "$name.save.txt" --records "$name.records.csv" \
    --picture "$name.picture.png" --graph "$name.graph.png" >"$name.json" 2>"$name.err" || true
  "$cli" --locale C "$@" >"$name.plain" 2>>"$name.err" || true
  "$cli" --locale C "$@" --picture "$name.moves.png" --moves >/dev/null 2>>"$name.err" || true
}

run default
"$cli" --locale ru_RU >default.ru.plain
run long --ellipse 5 3 2000 --step 0.005 --threshold 0.02
run coarse --ellipse 5 3 10
# The contours are copied in and named relative to OUT, so that the JSON's file name is the same
# wherever the checkout lies.
mkdir -p contours
for f in diamond l-shape star bowtie; do
  cp "$top/docs/contours/$f.txt" contours/
  run "$f" --file "contours/$f.txt" --step 0.25 --threshold 0.12
done
