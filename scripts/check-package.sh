#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, installs it with dpkg, runs both programs from
# their installed paths, removes it and checks that nothing of it is left. Needs root (dpkg -i).
# Usage: scripts/check-package.sh [PACKAGE_BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
make package PACKAGE_BUILD="$build" >/dev/null
deb=$(ls "$build"/rectfit_*_amd64.deb)

# Errors and warnings fail; lintian's informational tags (I:) do not.
if ! report=$(lintian --fail-on error,warning "$deb" 2>&1); then
  echo "$report" | grep -v 'running with root privileges'
  exit 1
fi

dpkg -r rectfit >/dev/null 2>&1 || true
dpkg -i "$deb" >/dev/null
files=$(dpkg -L rectfit | while read -r path; do if [ -f "$path" ]; then echo "$path"; fi; done)

/usr/bin/rectfit-cli --version
/usr/bin/rectfit-cli --locale C --json | grep -q '"moves": 8'
# The desktop program keeps running until it is closed: alive after two seconds is a start.
status=0
QT_QPA_PLATFORM=offscreen timeout 2 /usr/bin/rectfit || status=$?
[ $status -eq 124 ] || { echo "the installed rectfit ended with $status"; exit 1; }

dpkg -r rectfit >/dev/null
left=$(for path in $files; do if [ -e "$path" ]; then echo "$path"; fi; done)
[ -z "$left" ] || { echo "left after removal:"; echo "$left"; exit 1; }
if dpkg -s rectfit 2>/dev/null | grep -q '^Status: install'; then echo "still installed"; exit 1; fi
echo "package $(basename "$deb"): lintian clean, installed, ran, removed without a trace"
