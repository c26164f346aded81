#!/usr/bin/env bash
# Checks that every option that `rectfit-cli --help` lists is described in rectfit-cli(1):
#   scripts/check-man-options.sh CLI MANPAGE
set -euo pipefail
cli=$1
page=$2
# The options stand at the start of --help's lines ("  --step TEXT", "  -h,--help").
options=$("$cli" --help | sed -nE 's/^  (-[a-z],)?(--[a-z][a-z-]*).*/\2/p' | sort -u)
[ -n "$options" ] || { echo "no options in $cli --help"; exit 1; }
# The page's text with its escaped hyphens as a reader sees them.
text=$(sed 's/\\-/-/g' "$page")
missing=0
for option in $options; do
  if ! grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$text"; then
    echo "$option is in '$cli --help' but not in $page"
    missing=1
  fi
done
[ $missing -eq 0 ] && echo "every option of --help is in $page ($(wc -w <<<"$options") options)"
exit $missing
