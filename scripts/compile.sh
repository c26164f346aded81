#!/usr/bin/env bash
# The build's compile launcher (CMake's RULE_LAUNCH_COMPILE): runs one compile command and keeps
# the warnings it printed beside its object, as OBJECT.warnings. Where warnings are errors
# (RECTFIT_WERROR, marked by BUILD/warnings-are-errors), a warning fails the compile. So the
# choice changes no compile command: `make test` after `make run` compiles only what is new, and
# configuring with RECTFIT_WERROR removes the objects that were compiled with warnings before.
# Usage: scripts/compile.sh BUILD_DIR COMPILER ARGS...
set -uo pipefail
build=$1
shift
object=
previous=
for arg in "$@"; do
  [ "$previous" = -o ] && object=$arg
  previous=$arg
done
if [ -z "$object" ]; then exec "$@"; fi

diagnostics=$object.diagnostics
"$@" 2>"$diagnostics"
status=$?
cat "$diagnostics" >&2
if grep -q 'warning: ' "$diagnostics"; then
  mv -f "$diagnostics" "$object.warnings"
  if [ $status -eq 0 ] && [ -e "$build/warnings-are-errors" ]; then
    echo "error: warnings are errors in this build (RECTFIT_WERROR=ON)" >&2
    rm -f "$object"
    status=1
  fi
else
  rm -f "$diagnostics" "$object.warnings"
fi
exit $status
