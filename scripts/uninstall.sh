#!/usr/bin/env bash
# Removes what scripts/install.sh put in a prefix, as its record lists it: every installed file
# (with the byte code Python made for it), then every folder the install made, deepest first,
# where nothing else has come into it since. Says what it removed. Usage: scripts/uninstall.sh RECORD
set -euo pipefail
record=$1
if [ ! -f "$record" ]; then
  echo "nothing to uninstall: $record is not there (make install writes it)"
  exit 0
fi

removed=0
while read -r kind path; do
  [ "$kind" = file ] || continue
  if [ -e "$path" ] || [ -L "$path" ]; then
    rm -f -- "$path"
    echo "removed $path"
    removed=$((removed + 1))
  fi
  if [[ "$path" == *.py ]]; then
    name=$(basename "$path" .py)
    rm -f -- "$(dirname "$path")/__pycache__/$name".*.pyc
    rmdir --ignore-fail-on-non-empty -- "$(dirname "$path")/__pycache__" 2>/dev/null || true
  fi
done <"$record"

folders=0
while read -r kind path; do
  if [ "$kind" = folder ] && [ -d "$path" ] && rmdir -- "$path" 2>/dev/null; then
    echo "removed $path/"
    folders=$((folders + 1))
  fi
done < <(LC_ALL=C sort -r -k 2 "$record")
rm -f -- "$record"
echo "uninstalled: $removed files and $folders folders"
