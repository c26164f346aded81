#!/usr/bin/env bash
# Runs the table of scripts/golden-outputs.sh on a rectfit-cli in a temporary folder and compares
# the SHA-256 of every output with a manifest, so that any change of an output byte fails:
#   scripts/check-golden-outputs.sh CLI MANIFEST            compare
#   scripts/check-golden-outputs.sh --update CLI MANIFEST   rewrite the manifest after a change
#                                                           made on purpose (commit it with it)
set -euo pipefail
update=0
if [ "${1:-}" = "--update" ]; then update=1; shift; fi
cli=$(realpath "$1")
manifest=$2
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/rectfit-golden-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$top/scripts/golden-outputs.sh" "$cli" "$work/out"
(cd "$work/out" && find . -type f -printf '%P\n' | LC_ALL=C sort | xargs -d '\n' sha256sum) \
  >"$work/outputs.sha256"

if [ $update -eq 1 ]; then
  cp "$work/outputs.sha256" "$manifest"
  echo "wrote $manifest"
  exit 0
fi
if ! diff -u "$manifest" "$work/outputs.sha256"; then
  echo "The outputs above differ from $manifest (- expected, + now). If the change is meant,"
  echo "rewrite the manifest: scripts/check-golden-outputs.sh --update CLI $manifest"
  exit 1
fi
echo "every output as in $manifest"
