#!/usr/bin/env bash
# Installs a build into a staging prefix and checks the tree: every file in its place, the desktop
# entry and the AppStream metadata clean under their validators, the manual pages formatted without
# a warning, and the installed rectfit-cli running. Usage: scripts/check-install.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
prefix=$stage/usr
cmake --install "$build" --prefix "$prefix" >/dev/null

id=org.rectfit.rectfit
expected=(
  bin/rectfit bin/rectfit-cli
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/$id.svg
  share/man/man1/rectfit.1.gz share/man/man1/rectfit-cli.1.gz
  share/doc/rectfit/copyright share/doc/rectfit/changelog.gz
  share/bash-completion/completions/rectfit-cli
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x$size/apps/$id.png")
done
status=0
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || { echo "not installed: $file"; status=1; }
done
for program in rectfit rectfit-cli; do
  [ -x "$prefix/bin/$program" ] || { echo "not executable: bin/$program"; status=1; }
done

desktop-file-validate "$prefix/share/applications/$id.desktop" || status=1
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
  { appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml"; status=1; }
for page in rectfit rectfit-cli; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 \
             "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$page.1: $warnings"; status=1; }
done

# The installed program runs from its installed place.
"$prefix/bin/rectfit-cli" --locale C --json >"$stage/out.json" ||
  { echo "the installed rectfit-cli failed"; status=1; }
grep -q '"moves": 8' "$stage/out.json" || { echo "the installed rectfit-cli gave other results"; status=1; }

# The completion offers every long option of --help, and the formats after --format.
completion=$prefix/share/bash-completion/completions/rectfit-cli
if [ -f /usr/share/bash-completion/bash_completion ]; then
  complete_words() {  # complete_words WORDS...: what the completion offers for the last word
    bash -c 'source /usr/share/bash-completion/bash_completion; source "$1"; shift
             COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
             _rectfit_cli rectfit-cli "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
             printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
  }
  offered=$(complete_words rectfit-cli --)
  for option in $("$prefix/bin/rectfit-cli" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    grep -qx -- "$option" <<<"$offered" || { echo "the completion lacks $option"; status=1; }
  done
  [ "$(complete_words rectfit-cli --format g)" = geojson ] ||
    { echo "the completion offers no formats after --format"; status=1; }
fi

[ $status -eq 0 ] && echo "install tree checked: ${#expected[@]} files"
exit $status
