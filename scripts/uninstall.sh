#!/usr/bin/env bash
# Removes what scripts/install.sh put in a prefix, as its record lists it: every installed file
# and link that is still as the install left it (a file of the same bytes, a link to the same
# target; with the byte code Python made for a module), then every folder the install made,
# deepest first, where nothing else has come into it since. Nothing is removed through a link
# that was not on its way at the install: each entry's folder must still resolve to the real
# folder the record names. Says what it removed and what it left.
# Usage: scripts/uninstall.sh RECORD
set -euo pipefail
record=$1
if [ ! -f "$record" ]; then
  echo "nothing to uninstall: $record is not there (make install writes it)"
  exit 0
fi
tab=$'\t'

checksum() { sha256sum <"$1" | cut -d ' ' -f 1; }

# Whether `path` lies in the real folder `place`, as it did at the install.
in_place() { [ "$(realpath -e -- "$(dirname -- "$1")" 2>/dev/null)" = "$2" ]; }

# Whether `path` is still what the install wrote there.
as_installed() {
  case $1 in
    file) [ -f "$3" ] && [ ! -L "$3" ] && [ "$(checksum "$3")" = "$2" ] ;;
    link) [ -L "$3" ] && [ "$(readlink -- "$3")" = "$2" ] ;;
    *) return 1 ;;
  esac
}

removed=0
left=0
while IFS=$tab read -r kind detail place path; do
  case $kind in
    file | link) ;;
    "file "*)
      # A line of an older record, which kept no checksum to tell the file by.
      echo "left ${kind#file }: an older make install recorded it without its checksum"
      left=$((left + 1))
      continue
      ;;
    *) continue ;;
  esac
  [ -e "$path" ] || [ -L "$path" ] || continue
  if ! in_place "$path" "$place"; then
    echo "left $path: a link on its way leads elsewhere than at the install"
    left=$((left + 1))
    continue
  fi
  if ! as_installed "$kind" "$detail" "$path"; then
    echo "left $path: it changed since the install"
    left=$((left + 1))
    continue
  fi
  rm -f -- "$path"
  echo "removed $path"
  removed=$((removed + 1))
  if [[ "$path" == *.py ]]; then
    cache=$(dirname -- "$path")/__pycache__
    if [ -d "$cache" ] && [ ! -L "$cache" ]; then
      rm -f -- "$cache/$(basename -- "$path" .py)".*.pyc
      rmdir --ignore-fail-on-non-empty -- "$cache" 2>/dev/null || true
    fi
  fi
done <"$record"

folders=0
while IFS=$tab read -r kind detail place path; do
  [ "$kind" = folder ] || continue
  if [ -d "$path" ] && [ ! -L "$path" ] && in_place "$path" "$place" && rmdir -- "$path" 2>/dev/null; then
    echo "removed $path/"
    folders=$((folders + 1))
  fi
done < <(LC_ALL=C sort -t "$tab" -r -k 4 "$record")
rm -f -- "$record"
if [ "$left" -gt 0 ]; then
  echo "uninstalled: $removed files and $folders folders; left $left files, listed above"
else
  echo "uninstalled: $removed files and $folders folders"
fi
