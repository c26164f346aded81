#!/usr/bin/env bash
# Installs a build into a staging prefix as make install does and checks the tree: every file in
# its place, the desktop entry and the AppStream metadata clean under their validators, the manual
# pages formatted without a warning, the copyright files naming every piece of code compiled in,
# and the installed rectfit-cli running; then uninstalls it as make uninstall does and checks that
# the prefix is left empty. Usage: scripts/check-install.sh BUILD_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
mkdir "$stage"
prefix=$stage/usr
record=$stage/installed.txt
"$top/scripts/install.sh" "$build" "$record" "$prefix" >/dev/null
python=$(grep -q '^RECTFIT_PYTHON:BOOL=ON' "$build/CMakeCache.txt" && echo yes || echo no)
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")

id=org.rectfit.rectfit
expected=(
  bin/rectfit bin/rectfit-cli
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/$id.svg
  share/man/man1/rectfit.1.gz share/man/man1/rectfit-cli.1.gz
  share/doc/rectfit/copyright share/doc/rectfit/changelog.gz
  share/bash-completion/completions/rectfit-cli
  include/rectfit/rectfit/rectfit.h "$libdir/librectfit.a" "$libdir/pkgconfig/rectfit.pc"
  "$libdir/cmake/rectfit/rectfitConfig.cmake" "$libdir/cmake/rectfit/rectfitConfigVersion.cmake"
  share/doc/librectfit-dev/copyright share/doc/librectfit-dev/changelog.gz
)
if [ "$python" = yes ]; then
  expected+=(share/doc/python3-rectfit/copyright share/doc/python3-rectfit/changelog.gz)
fi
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
# rectfit-cli's drawing part, in the private folder of the architecture's objects.
parts=$(find "$prefix/lib" -path '*/rectfit/rectfit-cli-drawing.so' 2>/dev/null | wc -l)
[ "$parts" -eq 1 ] || { echo "not installed once: lib/.../rectfit/rectfit-cli-drawing.so"; status=1; }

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
"$prefix/bin/rectfit-cli" --locale C --json >"$work/out.json" ||
  { echo "the installed rectfit-cli failed"; status=1; }
grep -q '"moves": 8' "$work/out.json" || { echo "the installed rectfit-cli gave other results"; status=1; }
# It finds its drawing part from there too.
QT_QPA_PLATFORM=offscreen "$prefix/bin/rectfit-cli" --locale C --picture "$work/picture.png" >/dev/null ||
  { echo "the installed rectfit-cli did not draw"; status=1; }
[ "$(head -c 4 "$work/picture.png" 2>/dev/null | tail -c 3)" = PNG ] ||
  { echo "the installed rectfit-cli drew no PNG"; status=1; }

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


# Each copyright file is machine-readable (DEP-5) and gives, for rectfit and for every third-party
# code compiled into what its package holds, a paragraph with the copyright and a licence whose
# full text is in the file.
copyright_names() {  # copyright_names FILE NAME...
  python3 - "$@" <<'PYTHON'
import re, sys
path, names = sys.argv[1], sys.argv[2:]
paragraphs = [p for p in re.split(r"\n[ \t]*\n", open(path, encoding="utf-8").read().strip())]
def fields(paragraph):
    result, key = {}, None
    for line in paragraph.splitlines():
        if line[:1] in (" ", "\t") and key:
            result[key] += "\n" + line.strip()
        else:
            key, _, value = line.partition(":")
            result[key] = value.strip()
    return result
parsed = [fields(p) for p in paragraphs]
faults = []
if not parsed[0].get("Format", "").startswith("https://www.debian.org/doc/packaging-manuals/copyright-format/1.0"):
    faults.append("no DEP-5 Format header")
texts = {f["License"].split("\n")[0] for f in parsed if "License" in f and "\n" in f["License"]}
for name in names:
    matching = [f for f in parsed[1:] if "Files" in f and name.lower() in
                (f.get("Comment", "") + f.get("Files", "") + f.get("Copyright", "")).lower()]
    if name == "rectfit":
        matching = [f for f in parsed[1:] if f.get("Files") == "*"]
    if not matching:
        faults.append(f"no paragraph for {name}")
    for f in matching:
        licence = f.get("License", "").split("\n")[0]
        if not f.get("Copyright") or not licence:
            faults.append(f"{name}: no copyright or licence")
        elif licence not in texts:
            faults.append(f"{name}: no text of the licence {licence}")
for fault in faults:
    print(f"{path}: {fault}")
sys.exit(1 if faults else 0)
PYTHON
}
copyright_names "$prefix/share/doc/rectfit/copyright" rectfit CLI11 nlohmann-json || status=1
grep -q "^License: BSD-3-Clause$" "$prefix/share/doc/rectfit/copyright" ||
  { echo "rectfit is not under BSD-3-Clause in its copyright file"; status=1; }
if [ "$python" = yes ]; then
  copyright_names "$prefix/share/doc/python3-rectfit/copyright" rectfit pybind11 nlohmann-json ||
    status=1
fi
copyright_names "$prefix/share/doc/librectfit-dev/copyright" rectfit nlohmann-json || status=1

# make uninstall's way: every file and every folder the install made are gone.
"$top/scripts/uninstall.sh" "$record" >"$work/uninstall.log" || { cat "$work/uninstall.log"; status=1; }
left=$(find "$stage" -mindepth 1)
[ -z "$left" ] || { echo "left in the prefix after uninstall:"; echo "$left"; status=1; }

[ $status -eq 0 ] && echo "install tree checked: ${#expected[@]} files, uninstalled without a trace"
exit $status
