#!/usr/bin/env bash
# Builds the Debian packages twice, in two folders, and checks that both builds give the same
# bytes; checks every package with lintian; installs them with dpkg, runs both programs and the
# Python module from their installed places, builds the example program against the installed
# library, reads the installed copyright files; removes the packages and checks that nothing of
# them is left. Needs root (dpkg -i).
# Usage: scripts/check-package.sh [PACKAGE_BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
again=$build-again
make package PACKAGE_BUILD="$build" >/dev/null
rm -rf "$again"
make package PACKAGE_BUILD="$again" >/dev/null
mapfile -t packages < <(cd "$build" && ls -- *.deb *.ddeb)
names=(librectfit-dev rectfit rectfit-dbgsym python3-rectfit python3-rectfit-dbgsym)
[ ${#packages[@]} -eq ${#names[@]} ] || { echo "packages built: ${packages[*]}"; exit 1; }
for package in "${packages[@]}"; do
  cmp -s "$build/$package" "$again/$package" ||
    { echo "two builds of $package differ: $build/$package $again/$package"; exit 1; }
done
rm -rf "$again"

# Errors and warnings fail; lintian's informational tags (I:) do not.
for package in "${packages[@]}"; do
  if ! report=$(lintian --fail-on error,warning "$build/$package" 2>&1); then
    echo "$report" | grep -v 'running with root privileges'
    exit 1
  fi
done

for name in "${names[@]}"; do dpkg -r "$name" >/dev/null 2>&1 || true; done
(cd "$build" && dpkg -i "${packages[@]}" >/dev/null)
files=$(for name in "${names[@]}"; do dpkg -L "$name"; done |
        while read -r path; do if [ -f "$path" ] || [ -L "$path" ]; then echo "$path"; fi; done)

/usr/bin/rectfit-cli --version
/usr/bin/rectfit-cli --locale C --json | grep -q '"moves": 8'
# The drawing part, opened at run time, is found in its installed place.
QT_QPA_PLATFORM=offscreen /usr/bin/rectfit-cli --locale C --graph - | head -c 4 | grep -q PNG
# The desktop program keeps running until it is closed: alive after two seconds is a start.
status=0
QT_QPA_PLATFORM=offscreen timeout 2 /usr/bin/rectfit || status=$?
[ $status -eq 124 ] || { echo "the installed rectfit ended with $status"; exit 1; }
# Debian's python3 finds the module in the package, from any folder, with no path given (and
# writes no byte code into the package's folders, which dpkg would then leave behind).
(cd / && env -u PYTHONPATH PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c '
import rectfit
assert rectfit.__file__.startswith("/usr/lib/python3/dist-packages/"), rectfit.__file__
assert rectfit.fit_ellipse(5, 3, 10000, 0.25, 0.1).moves == 8')
# A program of its own finds the library where the package put it, by CMake and by pkg-config.
example=$(mktemp -d)
cmake -S examples -B "$example" >/dev/null && cmake --build "$example" >/dev/null
"$example/defaults" | grep -qx 'Moves: 8'
# shellcheck disable=SC2046 # the flags are words
g++ -std=c++20 examples/defaults.cpp $(pkg-config --cflags --libs rectfit) -o "$example/pkgconfig"
"$example/pkgconfig" | grep -qx 'Moves: 8'
rm -rf "$example"
# The debug symbols are found by each program's build ID.
part=$(dpkg -L rectfit | grep '/rectfit-cli-drawing\.so$')
for program in /usr/bin/rectfit /usr/bin/rectfit-cli "$part"; do
  id=$(readelf --notes "$program" | sed -n 's/.*Build ID: //p')
  [ -f "/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] || { echo "no debug symbols for $program"; exit 1; }
done
grep -q CLI11 /usr/share/doc/rectfit/copyright && grep -q nlohmann /usr/share/doc/rectfit/copyright &&
  grep -q pybind11 /usr/share/doc/python3-rectfit/copyright &&
  grep -q nlohmann /usr/share/doc/python3-rectfit/copyright &&
  grep -q nlohmann /usr/share/doc/librectfit-dev/copyright ||
  { echo "the installed copyright files do not name the code compiled in"; exit 1; }

for name in librectfit-dev python3-rectfit-dbgsym python3-rectfit rectfit-dbgsym rectfit; do dpkg -r "$name" >/dev/null; done
left=$(for path in $files; do if [ -e "$path" ] || [ -L "$path" ]; then echo "$path"; fi; done)
[ -z "$left" ] || { echo "left after removal:"; echo "$left"; exit 1; }
for name in "${names[@]}"; do
  if dpkg -s "$name" 2>/dev/null | grep -q '^Status: install'; then echo "$name still installed"; exit 1; fi
done
echo "packages ${packages[*]}: built twice alike, lintian clean, installed, ran, removed without a trace"
