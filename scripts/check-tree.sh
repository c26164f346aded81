#!/usr/bin/env bash
# Checks of the tree itself: every C++ file laid out by .clang-format, every project include
# pointing down the layers (a folder includes only its own headers and those of the folders it
# builds on), and no Qt header in the Qt-free foundation (core/, io/, contour/, engine/, geometry/, checks/).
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
  [io]="core io"
  [contour]="core io contour"
  [engine]="core engine"
  [engine/reference]="core engine engine/reference"
  [geometry]="core geometry"
  [checks]="core engine geometry checks"
  [calculate]="core io contour engine geometry checks calculate"
  [draw]="core draw"
  [ui]="core ui"
  [drawingwindow]="core io contour draw ui drawingwindow"
  [picture]="core io contour engine geometry checks calculate draw ui drawingwindow picture"
  [graph]="core io contour engine geometry checks calculate draw ui drawingwindow graph"
  [report]="core io contour engine geometry checks calculate draw picture report"
  [app]="core io contour engine geometry checks calculate draw ui drawingwindow picture graph report app"
  [cli]="core io contour engine geometry checks calculate draw drawingwindow picture graph report cli"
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

qt=$(grep -rlE '#include *[<"]Q' core io contour engine geometry checks 2>/dev/null)
if [ -n "$qt" ]; then
  echo "Qt headers in core/, io/, contour/, engine/, geometry/ or checks/:"; echo "$qt"; status=1
fi
[ $status -eq 0 ] && echo "tree checks passed"
exit $status
