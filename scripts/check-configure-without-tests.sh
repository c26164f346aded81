#!/usr/bin/env bash
# Configures the tree with the tests and benchmarks off while the packages that only they use
# cannot be found, so that building the two programs never comes to need GoogleTest, Google
# Benchmark, Boost, Python, pybind11 or Qt Test. The build folder is a temporary one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/rectfit-configure-XXXXXX")
trap 'rm -rf "$work"' EXIT

hidden=(GTest benchmark Boost Python3 pybind11 Qt6Test)
flags=()
for package in "${hidden[@]}"; do flags+=("-DCMAKE_DISABLE_FIND_PACKAGE_$package=ON"); done
if ! cmake -S "$top" -B "$work/build" -G Ninja -DRECTFIT_TESTS=OFF -DRECTFIT_BENCH=OFF \
    "${flags[@]}" >"$work/configure.log" 2>&1; then
  cat "$work/configure.log"
  echo "configuring without the tests and benchmarks needs one of: ${hidden[*]}"
  exit 1
fi
echo "configured without: ${hidden[*]}"
