#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy, and tests/.clang-tidy for the tests) on every C++ file of the tree
# that the build compiles, and fails on any finding. The whole tree takes some minutes, so this
# is `make tidy`, not a ctest:  scripts/check-tidy.sh [BUILD]   (default build/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
# The compile commands are what clang-tidy reads the flags from; the build has made the generated
# headers.
cmake -S "$top" -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
folders="lib/(core|contour|engine)|gui/(calculate|draw|ui|drawingwindow|picture|graph|app)|cli|python|tests|bench|fuzz"
if run-clang-tidy -p "$build" -j "${JOBS:-$(nproc)}" -quiet "^$top/($folders)/" >"$build/tidy.log" 2>&1
then
  echo "clang-tidy: no findings"
else
  grep -E '(warning|error): ' "$build/tidy.log" | sort -u
  echo "clang-tidy found the above (all of it in $build/tidy.log)"
  exit 1
fi
