#!/usr/bin/env bash
# Builds korvane-convert (native preset) and converts the shipped demo
# waveform, then says where the table went and prints its first rows.
#   tools/run_demo.sh [TABLE.csv]     (default: samples/demo.csv)
# Tables are appended, so an earlier demo table at that path is removed first.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/failed-command.sh"
cd "$(dirname "$0")/.."

table=${1:-samples/demo.csv}
converter=build/native/cli/korvane-convert

echo "== building korvane-convert (cmake --preset native)"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake --preset native && cmake --build --preset native --target korvane-convert; } \
    >"$log" 2>&1; then
  cat "$log"
  exit 1
fi

echo "== converting samples/demo.wfm"
rm -f "$table"
echo "\$ korvane-convert samples/demo.wfm -o $table"
"$converter" samples/demo.wfm -o "$table"

rows=$(($(wc -l <"$table") - 1))
echo "The table of samples/demo.wfm is in $(cd "$(dirname "$table")" && pwd)/$(basename "$table")"
echo "($rows sample rows, $(wc -c <"$table") bytes). Its first rows:"
echo
head -n 16 "$table"
