#!/usr/bin/env bash
# Runs the table of scripts/golden-outputs.sh on a rectfit-cli in a temporary folder and compares
# every output with the golden ones, so that any change of an output byte fails. The text outputs
# (JSON, plain text, CSV, saved contours, messages, exit codes) are kept as files in outputs/
# beside the manifest, so that a change shows as a readable diff; the pictures, binary, are kept
# as their SHA-256 in the manifest.
#   scripts/check-golden-outputs.sh CLI MANIFEST            compare
#   scripts/check-golden-outputs.sh --update CLI MANIFEST   rewrite the golden outputs after a
#                                                           change made on purpose (commit them
#                                                           with it)
set -euo pipefail
update=0
if [ "${1:-}" = "--update" ]; then update=1; shift; fi
cli=$(realpath "$1")
manifest=$(realpath "$2")
texts=$(dirname "$manifest")/outputs
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/rectfit-golden-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$top/scripts/golden-outputs.sh" "$cli" "$work/out"
mkdir "$work/texts"
(cd "$work/out" && find . -type f ! -name '*.png' -exec mv {} "$work/texts/" \;)
(cd "$work/out" && find . -type f -name '*.png' -printf '%P\n' | LC_ALL=C sort |
  xargs -d '\n' sha256sum) >"$work/outputs.sha256"

if [ $update -eq 1 ]; then
  cp "$work/outputs.sha256" "$manifest"
  rm -rf "$texts"
  cp -r "$work/texts" "$texts"
  echo "wrote $manifest and $texts"
  exit 0
fi
status=0
if ! diff -u "$manifest" "$work/outputs.sha256"; then
  echo "The pictures above differ from $manifest (- expected, + now)."
  status=1
fi
if ! diff -ru "$texts" "$work/texts"; then
  echo "The text outputs above differ from $texts (- expected, + now)."
  status=1
fi
if [ $status -ne 0 ]; then
  echo "If the change is meant, rewrite the golden outputs:"
  echo "  scripts/check-golden-outputs.sh --update CLI $manifest"
  exit 1
fi
echo "every output as in $manifest and $texts"
