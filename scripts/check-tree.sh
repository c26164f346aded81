#!/usr/bin/env bash
# Checks of the tree itself: every C++ file laid out by .clang-format, every project include
# pointing down the layers (a folder includes only its own headers and those of the folders it
# builds on), and no Qt header in the Qt-free folders (the foundation, report/, calculate/ and cli/).
set -u
cd "$(dirname "$0")/.."
status=0
unformatted=$(git ls-files '*.cpp' '*.h' 2>/dev/null | xargs -r clang-format --dry-run --Werror 2>&1 |
              grep -oE '^[^:]+\.(cpp|h)' | sort -u)
if [ -n "$unformatted" ]; then
  echo "Not formatted by .clang-format:"; echo "$unformatted"; status=1
fi

# Each library folder and the folders whose headers it may include, as the CMake files link them.
declare -A allowed=(
  [core]="core"
  [locales]="core locales"
  [io]="core io"
  [contour]="core io contour"
  [engine]="core engine"
  [engine/reference]="core engine engine/reference"
  [geometry]="core geometry"
  [checks]="core engine geometry checks"
  [report]="core engine geometry checks report"
  [calculate]="core io contour engine geometry checks calculate"
  [draw]="core draw"
  [ui]="core ui"
  [drawingwindow]="core io contour draw ui drawingwindow"
  [picture]="core io contour engine geometry checks calculate draw ui drawingwindow picture"
  [graph]="core io contour engine geometry checks calculate draw ui drawingwindow graph"
  [clidraw]="core io contour engine geometry checks calculate draw ui drawingwindow picture graph locales clidraw"
  [app]="core locales io contour engine geometry checks report calculate draw ui drawingwindow picture graph app"
  [cli]="core locales io contour engine geometry checks report calculate clidraw cli"
  [python]="core io contour engine geometry checks python"
)
for folder in "${!allowed[@]}"; do
  for file in $(git ls-files "$folder/*.cpp" "$folder/*.h"); do
    # Files of a subfolder with rules of its own are checked under those.
    [ "$(dirname "$file")" = "$folder" ] || [ -z "${allowed[$(dirname "$file")]+x}" ] || continue
    while IFS= read -r include; do
      ok=0
      for prefix in ${allowed[$folder]}; do [ "${include%/*}" = "$prefix" ] && ok=1; done
      if [ $ok -eq 0 ]; then echo "$file includes \"$include\", against the layers"; status=1; fi
    done < <(sed -nE 's/^#include "([^"]+)".*/\1/p' "$file")
  done
done

qtfree="core io contour engine geometry checks report calculate cli"
qt=$(grep -rlE '#include *[<"]Q' $qtfree 2>/dev/null)
if [ -n "$qt" ]; then
  echo "Qt headers in the Qt-free folders ($qtfree):"; echo "$qt"; status=1
fi
# The locales' own library is Qt-free too; only the table's generator and the header-only bridge
# from a Qt locale (included above, by the windows and the drawing part) see Qt.
qt=$(grep -lE '#include *[<"]Q' locales/*.cpp locales/*.h | grep -vE '^locales/(localetable\.cpp|qtlocale\.h)$')
if [ -n "$qt" ]; then echo "Qt headers in locales/:"; echo "$qt"; status=1; fi
# cli/ reaches Qt only through the drawing part, which it opens at run time: none of the
# locales' bridge, and of clidraw/ only its interface.
bridged=$(grep -lE '#include "(locales/qtlocale|clidraw/drawingpart\.cpp)' cli/*.cpp cli/*.h)
if [ -n "$bridged" ]; then echo "Qt reached from cli/:"; echo "$bridged"; status=1; fi
[ $status -eq 0 ] && echo "tree checks passed"
exit $status
