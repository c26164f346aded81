#!/usr/bin/env bash
# Installs a build into PREFIX (below DESTDIR when given) and keeps a record of what it put there,
# for scripts/uninstall.sh. The install is first rehearsed in a scratch folder, which tells the
# files and folders it writes; a file already in their place that is not rectfit's from an
# earlier install (as the record has it, byte for byte) stops it before anything is written.
# The record gives, a line each and tab-separated: the kind (file, link or folder), the file's
# SHA-256 or the link's target, the real folder it lies in (links on the way resolved, so that a
# link put there later is noticed) and its path. A record that is already there (an earlier
# install not yet removed) is added to.
# Usage: [DESTDIR=STAGE] scripts/install.sh BUILD_DIR RECORD PREFIX
set -euo pipefail
build=$1
record=$2
prefix=$3
destdir=${DESTDIR:-}

fail() {
  echo "make install: $*" >&2
  exit 1
}

# A relative PREFIX or DESTDIR is taken from the current folder.
absolute() { case $1 in /*) printf '%s' "$1" ;; *) printf '%s' "$PWD/$1" ;; esac; }
prefix=$(absolute "$prefix")
[ -z "$destdir" ] || destdir=$(absolute "$destdir")
root=$destdir$prefix
root=${root%/}
tab=$'\t'
line=$'\n'
case $root in
  *"$tab"* | *"$line"*) fail "PREFIX and DESTDIR must hold no tab and no line end: '$root'" ;;
esac

scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
# The rehearsal: the same install below a stage of the scratch folder; the lists of what it
# wrote, relative to the prefix, beside the stage.
mkdir -- "$scratch/stage"
DESTDIR=$scratch/stage cmake --install "$build" --prefix "$prefix" >/dev/null
files=$scratch/files
folders=$scratch/folders
(cd "$scratch/stage$prefix" && find . -mindepth 1 \( -type f -o -type l \) -printf '%P\n') |
  LC_ALL=C sort >"$files"
(cd "$scratch/stage$prefix" && find . -mindepth 1 -type d -printf '%P\n') | LC_ALL=C sort >"$folders"

checksum() { sha256sum <"$1" | cut -d ' ' -f 1; }
realfolder() { realpath -e -- "$(dirname -- "$1")"; }

# Whether the record says that `path` is ours as it stands: the same kind and the same bytes, in
# the same real folder (a folder linked in since, to a checkout say, is not written through).
ours() {
  local path=$1 kind detail place recorded
  [ -f "$record" ] || return 1
  while IFS=$tab read -r kind detail place recorded; do
    [ "$recorded" = "$path" ] || continue
    [ "$(realfolder "$path")" = "$place" ] || return 1
    case $kind in
      file) [ -f "$path" ] && [ ! -L "$path" ] && [ "$(checksum "$path")" = "$detail" ] && return 0 ;;
      link) [ -L "$path" ] && [ "$(readlink -- "$path")" = "$detail" ] && return 0 ;;
    esac
  done <"$record"
  return 1
}

while IFS= read -r file; do
  target=$root/$file
  if { [ -e "$target" ] || [ -L "$target" ]; } && ! ours "$target"; then
    fail "$target is already there and is not from an earlier install of rectfit; remove it or" \
      "choose another PREFIX"
  fi
done <"$files"

# The folders the install makes: those not there before it, the prefix and the folders above it
# included.
made=()
above=$root
while [ -n "$above" ] && [ ! -d "$above" ]; do
  made+=("$above")
  above=$(dirname -- "$above")
done
while IFS= read -r folder; do
  [ -d "$root/$folder" ] || made+=("$root/$folder")
done <"$folders"

DESTDIR=$destdir cmake --install "$build" --prefix "$prefix"

{
  while IFS= read -r file; do
    target=$root/$file
    if [ -L "$target" ]; then
      printf 'link\t%s\t%s\t%s\n' "$(readlink -- "$target")" "$(realfolder "$target")" "$target"
    else
      printf 'file\t%s\t%s\t%s\n' "$(checksum "$target")" "$(realfolder "$target")" "$target"
    fi
  done <"$files"
  for folder in "${made[@]}"; do
    printf 'folder\t-\t%s\t%s\n' "$(realfolder "$folder")" "$folder"
  done
  # What an earlier install recorded and this one did not write again.
  if [ -f "$record" ]; then
    while IFS= read -r entry; do
      path=${entry##*"$tab"}
      if [ "${path#"$root/"}" = "$path" ] || ! grep -qxF -- "${path#"$root/"}" "$files"; then
        printf '%s\n' "$entry"
      fi
    done <"$record"
  fi
} | LC_ALL=C sort -u >"$record.new"
mv -- "$record.new" "$record"
