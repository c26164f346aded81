#!/usr/bin/env bash
# Checks that every CMake file of the tree is laid out as cmake-format (Debian's cmake-format
# package) lays it out with .cmake-format.py, and names those that are not. To lay them out:
#   cmake-format -i $(git ls-files 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake')
set -u
cd "$(dirname "$0")/.."
status=0
while IFS= read -r file; do
  if ! cmake-format --check "$file" >/dev/null 2>&1; then
    echo "Not laid out by .cmake-format.py: $file"
    status=1
  fi
done < <(git ls-files 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake')
[ $status -eq 0 ] && echo "every CMake file laid out by .cmake-format.py"
exit $status
