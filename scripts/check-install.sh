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
  # As man shows the pages in a locale without UTF-8 and in one with it.
  for locale in C C.UTF-8; do
    warnings=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" \
               2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$page.1 under LC_ALL=$locale: $warnings"; status=1; }
  done
done
# The buttons' Russian names: in Cyrillic where the locale shows it, else transliterated.
for shown in "C:Schitat'" "C.UTF-8:Считать" "C:Grafik" "C.UTF-8:График"; do
  LC_ALL=${shown%%:*} MANWIDTH=80 man -l "$prefix/share/man/man1/rectfit.1.gz" 2>/dev/null |
    grep -qF "${shown#*:}" || { echo "rectfit.1 under LC_ALL=${shown%%:*} lacks ${shown#*:}"; status=1; }
done

# The installed program runs from its installed place.
"$prefix/bin/rectfit-cli" --locale C --json >"$stage/out.json" ||
  { echo "the installed rectfit-cli failed"; status=1; }
grep -q '"moves": 8' "$stage/out.json" || { echo "the installed rectfit-cli gave other results"; status=1; }

[ $status -eq 0 ] && echo "install tree checked: ${#expected[@]} files"
exit $status
