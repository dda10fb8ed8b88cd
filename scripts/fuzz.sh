#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time (default 60 s)
# from the seed corpus in tests/fuzz/corpus; any finding fails the run.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/failed-command.sh"
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
for target in conversion formatter; do
  work=$(mktemp -d /tmp/korvane-fuzz.XXXXXX)
  echo "== fuzzing $target for ${seconds}s"
  build/fuzz/tests/fuzz/${target}_fuzzer -max_total_time="$seconds" -max_len=4096 \
    -artifact_prefix="$work/" -print_final_stats=1 "$work" "tests/fuzz/corpus/$target" \
    >"$work/log" 2>&1 &
  pid=$!
  status=0
  wait "$pid" || status=$?
  if ((status != 0)); then
    tail -40 "$work/log"
    echo "fuzzing $target found a failure; inputs in $work"
    exit 1
  fi
  # Nothing of the fuzzer's own (named after its process) stays in /tmp.
  leftovers=$(find /tmp -maxdepth 1 \( -name "*[!0-9]$pid[!0-9]*" -o -name "*[!0-9]$pid" \))
  if [[ -n $leftovers ]]; then
    echo "fuzzing $target left behind: $leftovers"
    exit 1
  fi
  grep -E 'stat::number_of_executed_units|Done' "$work/log" | tail -2
  rm -rf "$work"
done
