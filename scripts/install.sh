#!/usr/bin/env bash
# Installs a build into PREFIX (below DESTDIR when given) and keeps a record of what it put there,
# for scripts/uninstall.sh: every file of CMake's install manifest and every folder that the
# install made. A record that is already there (an earlier install not yet removed) is added to.
# Usage: [DESTDIR=STAGE] scripts/install.sh BUILD_DIR RECORD PREFIX
set -euo pipefail
build=$1
record=$2
prefix=$3
root=${DESTDIR:-}$prefix

folders() { if [ -d "$root" ]; then find "$root" -xdev -type d | LC_ALL=C sort; fi; }

before=$(mktemp)
trap 'rm -f "$before"' EXIT
folders >"$before"
# CMake writes the manifest into the build folder, whatever the prefix; the record keeps it.
rm -f "$build/install_manifest.txt"
DESTDIR=${DESTDIR:-} cmake --install "$build" --prefix "$prefix"
{
  if [ -f "$record" ]; then cat "$record"; fi
  # The manifest names the files without DESTDIR, and ends without a line end.
  { cat "$build/install_manifest.txt"; echo; } | sed -e '/^$/d' -e "s|^|file ${DESTDIR:-}|"
  folders | LC_ALL=C comm -13 "$before" - | sed 's/^/folder /'
  # The prefix itself, where the install made it.
  if ! grep -qxF "$root" "$before"; then echo "folder $root"; fi
} | LC_ALL=C sort -u >"$record.new"
mv "$record.new" "$record"
