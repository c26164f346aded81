#!/usr/bin/env bash
# Checks of the tree itself: every C++ file laid out by .clang-format, every project include
# pointing down the layers (a folder includes only its own headers and those of the folders it
# builds on), no Qt header in the Qt-free folders (the foundation, rectfit/, report/, calculate/,
# cli/ and the locales' library), the program-wide state only in the layers that need it, and the
# public header rectfit/rectfit.h free of both.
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
  [rectfit]="core io contour engine geometry checks rectfit"
  [report]="core io contour engine geometry checks rectfit report"
  [calculate]="core io contour engine geometry checks calculate"
  [draw]="core draw"
  [ui]="core ui"
  [drawingwindow]="core io contour draw ui drawingwindow"
  [picture]="core io contour engine geometry checks calculate draw ui drawingwindow picture"
  [graph]="core io contour engine geometry checks calculate draw ui drawingwindow graph"
  [clidraw]="core io contour engine geometry checks calculate draw ui drawingwindow picture graph locales clidraw"
  [app]="core locales io contour engine geometry checks rectfit report calculate draw ui drawingwindow picture graph app"
  [cli]="core locales io contour engine geometry checks rectfit calculate clidraw cli"
  [python]="core io contour geometry checks rectfit python"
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

qtfree="core io contour engine geometry checks rectfit report calculate cli"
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

# rectfit-cli runs Calculate only where the windows' replays need its state; everything else
# it computes with the value API.
calculating=$(grep -lE '#include "calculate/calculate.h"' cli/*.cpp cli/*.h | grep -v '^cli/replay\.')
if [ -n "$calculating" ]; then echo "Calculate reached from cli/ outside its replays:"; echo "$calculating"; status=1; fi

# The program-wide state (core/state.h) is the windows' model: their results depend on what
# earlier runs left in it. Only these folders include it, each for its reason; everything else
# (the value API's users: the Python module, and whatever links rectfit/rectfit.h) works on
# values, each call on a state of its own inside rectfit/.
declare -A state_users=(
  [engine]="the approximation runs on the state"
  [engine/reference]="the step-by-step engine the fast one is checked against"
  [checks]="the warnings, hints and rectangles read a finished run from the state"
  [contour]="the readers and the sampling fill the state the windows run on"
  [rectfit]="the value API runs the engine on a state of its own (not in rectfit.h)"
  [calculate]="the main window's Calculate runs on the program-wide state"
  [draw]="the viewport and the world coordinates the picture and graph windows share"
  [drawingwindow]="the drawing windows' replays start from the state"
  [picture]="the picture window replays the run on the state"
  [graph]="the graph window replays the run on the state"
  [report]="the windows' records, optimum and frontier of the state they hold"
  [app]="the main window holds the program-wide state"
  [clidraw]="rectfit-cli's drawing part replays the windows on the run's state"
  [tests]="the tests check the windows' state and the engine"
  [bench]="the engine's speed on the state"
  [fuzz]="the engine's and the readers' fuzz targets drive the state"
)
# Single files of a folder that otherwise works on values.
declare -A state_files=(
  [cli/replay.h]="rectfit-cli's runs with the picture window in the input's frame or the graph window are Calculate's on the windows' state, which the drawing part replays; all its other runs are the value API's"
)
while IFS= read -r file; do
  folder=$(dirname "$file")
  [ -n "${state_files[$file]+x}" ] || [ -n "${state_users[$folder]+x}" ] || [ -n "${state_users[${folder%%/*}]+x}" ] ||
    { echo "$file includes core/state.h, which only the windows' layers may"; status=1; }
done < <(git grep -lE '^#include "core/state.h"' -- '*.cpp' '*.h' | grep -v '^core/')

# The public header and every project header it includes are free of Qt and of the state, so
# that a program links the value API without either.
declare -A seen=()
pending=(rectfit/rectfit.h)
while [ ${#pending[@]} -gt 0 ]; do
  header=${pending[0]}; pending=("${pending[@]:1}")
  [ -n "${seen[$header]+x}" ] && continue
  seen[$header]=1
  if grep -qE '#include *[<"]Q|#include "core/state.h"' "$header"; then
    echo "$header, under rectfit/rectfit.h, includes Qt or core/state.h"; status=1
  fi
  while IFS= read -r include; do pending+=("$include"); done < <(sed -nE 's/^#include "([^"]+)".*/\1/p' "$header")
done
[ $status -eq 0 ] && echo "tree checks passed"
exit $status
