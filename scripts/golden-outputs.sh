#!/usr/bin/env bash
# Writes every output of rectfit-cli for a fixed table of runs into one folder, so that two builds
# can be compared byte for byte: scripts/golden-outputs.sh CLI OUT, then diff -r OUT1 OUT2.
# The table: the default ellipse, a long run, a coarse ellipse, the file contours in docs/, and
# two runs that fail (a flat ellipse, a file with a bad number).
set -euo pipefail
cli=$(realpath "$1")
mkdir -p "$2"
out=$(cd "$2" && pwd)
# The contour files are named relative to the tree, so the outputs that echo a file's name are
# the same wherever the tree is checked out.
cd "$(dirname "$0")/.."

# Each call's exit code goes to NAME.exit, one line per call, so that a run that starts to fail
# (or stops failing) shows even when its outputs stay the same.
run() {  # run NAME ARGS...: every output of one run under OUT/NAME.*
  local name=$out/$1 status
  shift
  : >"$name.exit"
  status=0
  "$cli" --locale C "$@" --json --save "$name.save.txt" --records "$name.records.csv" \
    --picture "$name.picture.png" --graph "$name.graph.png" >"$name.json" 2>"$name.err" ||
    status=$?
  echo "json: $status" >>"$name.exit"
  status=0
  "$cli" --locale C "$@" >"$name.plain" 2>>"$name.err" || status=$?
  echo "plain: $status" >>"$name.exit"
  status=0
  "$cli" --locale C "$@" --picture "$name.moves.png" --moves >/dev/null 2>>"$name.err" || status=$?
  echo "moves: $status" >>"$name.exit"
}

run default
status=0
"$cli" --locale ru_RU >"$out/default.ru.plain" || status=$?
echo "plain: $status" >"$out/default.ru.exit"
run long --ellipse 5 3 2000 --step 0.005 --threshold 0.02
run coarse --ellipse 5 3 10
for f in diamond l-shape star bowtie; do
  run "$f" --file "docs/contours/$f.txt" --step 0.25 --threshold 0.12
done
run flat --ellipse 5 0 100
run bad-file --file tests/data/bad_third_line.txt
