#!/usr/bin/env bash
# The libraries and programs as the CMake files link them, from `cmake --graphviz`:
#   scripts/dependency-graph.sh           rewrites docs/dependencies.dot (and, with Graphviz's dot
#                                         installed, renders docs/dependencies.png from it)
#   scripts/dependency-graph.sh --check   fails when docs/dependencies.dot is not what CMake says
# Only the project's own targets and the Qt modules and CLI11 that they link are shown (the
# programs in bold); tests, benchmarks and fuzz targets link anything and are left out. A solid edge is a PUBLIC link, a
# dotted one a PRIVATE link (as CMake draws them).
set -euo pipefail
check=0
[ "${1:-}" = "--check" ] && check=1
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/rectfit-graph-XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir "$work/build"
cat >"$work/build/CMakeGraphVizOptions.cmake" <<'OPTIONS'
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
set(GRAPHVIZ_CUSTOM_TARGETS FALSE)
OPTIONS
cmake -S "$top" -B "$work/build" -G Ninja --graphviz="$work/cmake.dot" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }

# CMake's edges end in a comment "// from -> to"; its style says PUBLIC or PRIVATE.
shown='^(rectfit[-_a-z]*|Qt6::(Core|Gui|Widgets)|CLI11::CLI11)$'
{
  echo 'digraph "rectfit" {'
  echo '  rankdir = "BT";'
  echo '  node [ fontsize = "12", shape = box ];'
  echo '  "Qt6::Core", "Qt6::Gui", "Qt6::Widgets", "CLI11::CLI11" [ shape = ellipse, color = gray50 ];'
  echo '  "rectfit", "rectfit-cli" [ shape = box, style = bold ];'
  sed -nE 's|^ *"node[0-9]+" -> "node[0-9]+" *(\[ style = ([a-z]+) \])? *// (.+) -> (.+)$|\3\t\4\t\2|p' \
    "$work/cmake.dot" |
    while IFS=$'\t' read -r from to style; do
      [[ $from =~ $shown && $to =~ $shown && $from != "$to" ]] || continue
      case $from in *_test | rectfit_bench | rectfit_drawing_bench | rectfit-screenshots) continue ;; esac
      # Every target links the warning flags privately; that says nothing about the layers.
      [ "$to" = rectfit_warnings ] && continue
      # The installed archive holds the objects of rectfit_api and of all it links; its one edge to
      # rectfit_api says so.
      [ "$from" = rectfit_library ] && [ "$to" != rectfit_api ] && continue
      if [ "$style" = dotted ]; then
        echo "  \"$from\" -> \"$to\" [ style = dotted ];"
      else
        echo "  \"$from\" -> \"$to\";"
      fi
    done | LC_ALL=C sort -u
  echo '}'
} >"$work/dependencies.dot"

if [ $check -eq 1 ]; then
  if ! diff -u "$top/docs/dependencies.dot" "$work/dependencies.dot"; then
    echo "docs/dependencies.dot is not what the CMake files say (+ is what they say now):"
    echo "run scripts/dependency-graph.sh and look at docs/dependencies.png and docs/design/layout.md."
    exit 1
  fi
  echo "docs/dependencies.dot is what the CMake files say"
  exit 0
fi
cp "$work/dependencies.dot" "$top/docs/dependencies.dot"
if command -v dot >/dev/null; then
  dot -Tpng -Gdpi=80 "$top/docs/dependencies.dot" -o "$top/docs/dependencies.png"
  echo "wrote docs/dependencies.dot and docs/dependencies.png"
else
  echo "wrote docs/dependencies.dot (install graphviz to render docs/dependencies.png)"
fi
