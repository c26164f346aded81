#!/usr/bin/env bash
# Checks of the tree itself: every C++ file laid out by .clang-format, and no Qt header in the
# computation (engine/ and contour/ stay free of the GUI toolkit).
set -u
cd "$(dirname "$0")/.."
status=0
unformatted=$(git ls-files '*.cpp' '*.h' 2>/dev/null | xargs -r clang-format --dry-run --Werror 2>&1 |
              grep -oE '^[^:]+\.(cpp|h)' | sort -u)
if [ -n "$unformatted" ]; then
  echo "Not formatted by .clang-format:"; echo "$unformatted"; status=1
fi
qt=$(grep -rlE '#include *[<"]Q' engine contour 2>/dev/null)
if [ -n "$qt" ]; then
  echo "Qt headers in engine/ or contour/:"; echo "$qt"; status=1
fi
[ $status -eq 0 ] && echo "tree checks passed"
exit $status
