#!/usr/bin/env bash
# Installs a build into a temporary prefix and uses the library from there as a C++ program would:
# the installed headers are the value API's alone (no shared state, no Qt) and each compiles on its
# own; examples/ configures with find_package(rectfit), builds and prints the default figures,
# which must be rectfit-cli's bit for bit; the example builds again with nothing but
# `pkg-config --cflags --libs rectfit` and prints the same; the CMake package's version file takes
# this minor version and refuses the next.
# Usage: scripts/check-library.sh BUILD_DIR RECTFIT_CLI
# RECTFIT_LINK_FLAGS: what a program linking the library needs besides it (the sanitizers).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "$1")
cli=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/rectfit-library-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
read -r -a link_flags <<<"${RECTFIT_LINK_FLAGS:-}"
status=0

# The headers: rectfit/rectfit.h and what it includes, no more. Each is included as <...>, so
# that it is found in the prefix and never in the current folder.
include=$prefix/include/rectfit
[ -f "$include/rectfit/rectfit.h" ] || { echo "not installed: include/rectfit/rectfit/rectfit.h"; exit 1; }
mapfile -t headers < <(cd "$include" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
for header in "${headers[@]}"; do
  [ "$header" != core/state.h ] || { echo "the shared state is installed: $header"; status=1; }
  if grep -qE '^#include *[<"](Q|core/state\.h)' "$include/$header"; then
    echo "$header includes Qt or the shared state"; status=1
  fi
  echo "#include <$header>" | "$compiler" -std=c++20 -fsyntax-only -I"$include" -x c++ - ||
    { echo "$header does not compile on its own from the installed tree"; status=1; }
done

# No header that rectfit/rectfit.h does not reach: what the compiler reads for it is all there is.
reached=$(echo '#include <rectfit/rectfit.h>' |
          "$compiler" -std=c++20 -MM -MT x -I"$include" -x c++ - | tr ' \\' '\n\n' |
          sed -n "s|^$include/||p" | LC_ALL=C sort -u)
extra=$(printf '%s\n' "${headers[@]}" | LC_ALL=C comm -23 - <(echo "$reached"))
[ -z "$extra" ] || { echo "installed, but not reached from rectfit/rectfit.h:"; echo "$extra"; status=1; }

# The figures of rectfit-cli's default run, in full as its JSON gives them and as it prints them.
LC_ALL=C "$cli" --locale C --json >"$work/cli.json"
LC_ALL=C "$cli" --locale C >"$work/cli.txt"
same_figures() {  # same_figures OUTPUT HOW: the example's output against rectfit-cli's
  python3 - "$work/cli.json" "$work/cli.txt" "$1" "$2" <<'PYTHON'
import json, sys
cli = json.load(open(sys.argv[1]))
printed = dict(line.split(": ", 1) for line in open(sys.argv[2]).read().splitlines())
lines = open(sys.argv[3]).read().splitlines()
how = sys.argv[4]
try:
    got = dict(line.split(": ", 1) for line in lines)
    example = {"type1": float(got["Type I error"]), "type2": float(got["Type II error"]),
               "moves": int(got["Moves"])}
except (ValueError, KeyError) as fault:
    sys.exit(f"{how}: unreadable output ({fault!r}): {lines}")
faults = [f"{key}: {example[key]!r}, rectfit-cli {cli[key]!r}" for key in example
          if example[key] != cli[key] or type(example[key]) is not type(cli[key])]
for label, key in (("Type I error", "type1"), ("Type II error", "type2")):
    if f"{example[key]:.15g}" != printed[label]:
        faults.append(f"{label}: {example[key]!r} against rectfit-cli's {printed[label]}")
for fault in faults:
    print(f"{how}: {fault}")
sys.exit(1 if faults else 0)
PYTHON
}

# examples/ as its README tells: configure against the prefix, build, run.
if ! cmake -S "$top/examples" -B "$work/example" -DCMAKE_PREFIX_PATH="$prefix" \
           -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_EXE_LINKER_FLAGS="${link_flags[*]}" \
           >"$work/configure.log" 2>&1 ||
   ! cmake --build "$work/example" >"$work/build.log" 2>&1; then
  cat "$work/configure.log" "$work/build.log" 2>/dev/null; exit 1
fi
"$work/example/defaults" >"$work/example.txt"
same_figures "$work/example.txt" "examples/ with find_package" || status=1

# The same program with pkg-config's flags alone.
pc=$(find "$prefix" -name rectfit.pc -printf '%h\n')
flags=$(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs rectfit)
# shellcheck disable=SC2086 # the flags are words
"$compiler" -std=c++20 "$top/examples/defaults.cpp" $flags "${link_flags[@]}" -o "$work/pkgconfig"
"$work/pkgconfig" >"$work/pkgconfig.txt"
same_figures "$work/pkgconfig.txt" "examples/defaults.cpp with pkg-config" || status=1
[ "$(PKG_CONFIG_PATH=$pc pkg-config --modversion rectfit)" = "$("$cli" --version | grep -oE '[0-9]+(\.[0-9]+)+')" ] ||
  { echo "rectfit.pc names another version than rectfit-cli --version"; status=1; }

# Before 1.0 each minor version may change the API: 0.N takes a request for 0.N only.
version_file=$(find "$prefix" -name rectfitConfigVersion.cmake)
cat >"$work/compatible.cmake" <<'CMAKE'
string(REPLACE "." ";" parts ${PACKAGE_FIND_VERSION})
list(GET parts 0 PACKAGE_FIND_VERSION_MAJOR)
list(GET parts 1 PACKAGE_FIND_VERSION_MINOR)
set(PACKAGE_FIND_VERSION_COUNT 2)
include(${FILE})
message(${PACKAGE_VERSION_COMPATIBLE})
CMAKE
compatible() {  # compatible VERSION: whether the version file takes a request for VERSION
  cmake -DPACKAGE_FIND_VERSION="$1" -DFILE="$version_file" -P "$work/compatible.cmake" 2>&1
}
version=$(PKG_CONFIG_PATH=$pc pkg-config --modversion rectfit)
next=$(awk -F. '{ print $1 "." $2 + 1 }' <<<"$version")
[ "$(compatible "$version")" = TRUE ] || { echo "the CMake package refuses $version"; status=1; }
[ "$(compatible "$next")" = FALSE ] || { echo "the CMake package takes $next"; status=1; }

[ $status -eq 0 ] && echo "library checked: ${#headers[@]} headers, the example built both ways gives rectfit-cli's figures"
exit $status
