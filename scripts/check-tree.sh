#!/usr/bin/env bash
# Checks of the tree itself: every C++ file laid out by .clang-format, every project include
# pointing down the groups (lib/, the Qt-free library, under gui/, the windows, under cli/) and,
# inside a group, down its libraries (a folder includes only its own headers and those of the
# folders it builds on), no Qt header in the Qt-free folders (lib/,
# gui/report/, gui/calculate/ and cli/ but its drawing part), the windows' memory only in the
# windows' folders, and the public header rectfit/rectfit.h free of Qt and of the engine's state.
set -u
cd "$(dirname "$0")/.."
status=0
unformatted=$(git ls-files '*.cpp' '*.h' 2>/dev/null | xargs -r clang-format --dry-run --Werror 2>&1 |
              grep -oE '^[^:]+\.(cpp|h)' | sort -u)
if [ -n "$unformatted" ]; then
  echo "Not formatted by .clang-format:"; echo "$unformatted"; status=1
fi

# Each library folder and the folders whose headers it may include, as the CMake files link them.
# Includes name a header from its group's root ("core/point.h" is lib/core/point.h), except those
# of cli/ and python/, which name their group ("cli/input.h").
declare -A allowed=(
  [lib/core]="core"
  [lib/locales]="core locales"
  [lib/io]="core io"
  [lib/contour]="core io contour"
  [lib/engine]="core engine"
  [lib/engine/reference]="core engine engine/reference"
  [lib/geometry]="core geometry"
  [lib/checks]="core engine geometry checks"
  [lib/rectfit]="core io contour engine geometry checks rectfit"
  [gui/report]="core io contour engine geometry checks rectfit report"
  [gui/calculate]="core io contour engine geometry checks calculate"
  [gui/draw]="core draw"
  [gui/ui]="core locales ui"
  [gui/drawingwindow]="core io contour engine calculate draw ui drawingwindow"
  [gui/picture]="core io contour engine geometry checks calculate draw ui drawingwindow picture"
  [gui/graph]="core io contour engine geometry checks calculate draw ui drawingwindow graph"
  [gui/app]="core locales io contour engine geometry checks rectfit report calculate draw ui drawingwindow picture graph app"
  [cli/drawing]="core io contour engine geometry checks calculate draw ui drawingwindow picture graph locales cli/drawing"
  [cli]="core locales io contour engine geometry checks rectfit calculate cli/drawing cli"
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

# The groups, whatever their libraries: dependencies point down from cli/ to gui/ to lib/, and
# python/ stands on lib/ alone. An include belongs to the group that holds the header it names.
group_of() {
  case $1 in
    cli/* | python/* | tests/* | fuzz/*) echo "${1%%/*}" ;;
    *) if [ -e "lib/$1" ] || [ "$1" = core/version.h ]; then echo lib
       elif [ -e "gui/$1" ]; then echo gui
       else echo unknown; fi ;;
  esac
}
declare -A group_reaches=(
  [lib]="lib"
  [gui]="lib gui"
  [cli]="lib gui cli"
  [python]="lib python"
)
for group in "${!group_reaches[@]}"; do
  for file in $(git ls-files "$group/*.cpp" "$group/*.h"); do
    while IFS= read -r include; do
      reached=$(group_of "$include")
      case " ${group_reaches[$group]} " in
        *" $reached "*) ;;
        *) echo "$file ($group/) includes \"$include\" ($reached), against the groups"; status=1 ;;
      esac
    done < <(sed -nE 's/^#include "([^"]+)".*/\1/p' "$file")
  done
done

qtfree=$(git ls-files 'lib/*.cpp' 'lib/*.h' 'gui/report/*' 'gui/calculate/*' 'cli/*.cpp' 'cli/*.h' |
         grep -vE '^cli/drawing/')
qt=$(echo "$qtfree" | xargs -r grep -lE '#include *[<"]Q' 2>/dev/null)
if [ -n "$qt" ]; then
  echo "Qt headers in the Qt-free folders (lib/, gui/report/, gui/calculate/, cli/):"; echo "$qt"; status=1
fi
# cli/ reaches Qt only through the drawing part, which it opens at run time: none of the
# locales' bridge, and of cli/drawing/ only its interface.
bridged=$(grep -lE '#include "(ui/qtlocale|cli/drawing/drawingpart\.cpp)' cli/*.cpp cli/*.h)
if [ -n "$bridged" ]; then echo "Qt reached from cli/:"; echo "$bridged"; status=1; fi

# rectfit-cli runs Calculate only where the windows' replays need its state; everything else
# it computes with the value API.
calculating=$(grep -lE '#include "calculate/calculate.h"' cli/*.cpp cli/*.h | grep -v '^cli/replay\.')
if [ -n "$calculating" ]; then echo "Calculate reached from cli/ outside its replays:"; echo "$calculating"; status=1; fi

# The windows' memory (State, in calculate/state.h) is what one of their runs leaves for the next:
# their results depend on it. Only the windows' folders include it, each for its reason; the
# library, the Python module and rectfit-cli work on values (the engine's state and counters of a
# run of their own, in lib/engine/enginestate.h), and a file of lib/ or cli/ that includes the
# memory fails.
declare -A state_users=(
  [gui/calculate]="the main window's Calculate runs on the windows' memory, which it defines"
  [gui/drawingwindow]="the drawing windows' replays start from the memory"
  [gui/picture]="the picture window replays the run on the memory"
  [gui/graph]="the graph window replays the run on the memory"
  [gui/app]="the main window holds the windows' memory"
  [tests]="the tests check the windows' memory"
  [bench]="the windows' runs' speed on their memory"
  [fuzz]="the engine's fuzz target drives the windows' replays"
)
# Single files of lib/ and cli/ that may (none: rectfit-cli holds the memory its replays run on
# through calculate/heldstate.h, which shows it only the engine's values and counters).
declare -A state_files=()
while IFS= read -r file; do
  folder=$(dirname "$file")
  case $file in
    lib/* | cli/*) [ -n "${state_files[$file]+x}" ] ||
      { echo "$file includes calculate/state.h, the windows' memory, which lib/ and cli/ may not"; status=1; } ;;
    *) [ -n "${state_users[$folder]+x}" ] || [ -n "${state_users[${folder%%/*}]+x}" ] ||
      { echo "$file includes calculate/state.h, which only the windows' folders may"; status=1; } ;;
  esac
done < <(git grep -lE '^#include "(calculate/)?state.h"' -- '*.cpp' '*.h' | grep -v '^gui/calculate/state\.h$')

# The public header and every project header it includes are free of Qt and of the state, so
# that a program links the value API without either.
declare -A seen=()
pending=(rectfit/rectfit.h)
while [ ${#pending[@]} -gt 0 ]; do
  header=${pending[0]}; pending=("${pending[@]:1}")
  [ -n "${seen[$header]+x}" ] && continue
  seen[$header]=1
  [ -e "lib/$header" ] || continue # generated (core/version.h)
  if grep -qE '#include *[<"]Q|#include "(calculate/state|engine/enginestate)\.h"' "lib/$header"; then
    echo "$header, under rectfit/rectfit.h, includes Qt, the windows' memory or the engine's state"; status=1
  fi
  while IFS= read -r include; do pending+=("$include"); done < <(sed -nE 's/^#include "([^"]+)".*/\1/p' "lib/$header")
done
[ $status -eq 0 ] && echo "tree checks passed"
exit $status
