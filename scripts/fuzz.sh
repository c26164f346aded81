#!/usr/bin/env bash
# Runs each libFuzzer target for FUZZ_SECONDS (default 60) on a scratch copy of its seed
# corpus, so that the seeds in fuzz/corpus/ stay as they are. Expects the targets in
# $FUZZ_BUILD/fuzz (default build-fuzz); `make fuzz` builds them first.
#   FUZZ_TARGETS  the targets to run (default: contourfile formats numbers engine optimum)
#   FUZZ_KEEP=1   keep the scratch folder with the grown corpora (its path is printed)
# A crash, a leak, a sanitizer report or a timeout stops with a non-zero exit; the input that
# caused it is copied to $FUZZ_BUILD/crashes/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_BUILD=${FUZZ_BUILD:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
FUZZ_TARGETS=${FUZZ_TARGETS:-contourfile formats numbers engine optimum}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/rectfit-fuzz-XXXXXX")
if [[ "${FUZZ_KEEP:-0}" == 1 ]]; then
  echo "scratch corpora in $scratch"
else
  trap 'rm -rf "$scratch"' EXIT
fi

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The numbers target loads Qt's locale data; Qt looks for a runtime folder it does not use.
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

failed=()
for target in $FUZZ_TARGETS; do
  program="$FUZZ_BUILD/fuzz/${target}_fuzz"
  [[ -x "$program" ]] || { echo "no $program: run make fuzz" >&2; exit 1; }
  corpus="$scratch/$target"
  artifacts="$scratch/artifacts-$target"
  mkdir -p "$corpus" "$artifacts"
  cp -R "fuzz/corpus/$target/." "$corpus/"
  echo "== $target: $FUZZ_SECONDS s"
  # -timeout: one input running for 10 s is a hang; -rss_limit_mb: memory must stay bounded.
  if ! "$program" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" 2>"$scratch/$target.log"; then
    failed+=("$target")
    mkdir -p "$FUZZ_BUILD/crashes/$target"
    cp -R "$artifacts/." "$FUZZ_BUILD/crashes/$target/"
    tail -n 60 "$scratch/$target.log"
  fi
  # The last progress line and the final statistics.
  grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE)' "$scratch/$target.log" | tail -n 1 || true
  grep -E '^stat::' "$scratch/$target.log" || true
done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $FUZZ_BUILD/crashes/)" >&2
  exit 1
fi
echo "fuzzing found no fault in: $FUZZ_TARGETS"
