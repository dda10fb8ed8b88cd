#!/usr/bin/env bash
# Peak resident memory of whole conversions, whatever the input's size: the
# converter (legacy table) into /dev/null on a 1 MiB and a 256 MiB input,
# with --whole into a pipe on a sparse input of more than 4 GiB of samples
# (over 2^31 rows; holes read as zeros, so no disk space is used), and the
# dialog program's core (ConvertWaveFile in a process of its own) on the
# same inputs within its 256 MiB. Also the time per GiB of samples of the
# --whole run.
#   bench/run_memory.sh [WORKDIR]
# Needs the native build.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/failed-command.sh"
cd "$(dirname "$0")/.."
work=${1:-${TMPDIR:-/tmp}/korvane-memory}
build=build/native
mkdir -p "$work"
trap 'rm -f "$work"/m1.wfm "$work"/m256.wfm "$work"/sparse.wfm "$work"/time.txt' EXIT

if [[ ! -x $build/cli/korvane-convert || ! -x $build/bench/korvane-convert-in-process ]]; then
  cmake --preset native >/dev/null && cmake --build --preset native >/dev/null
fi
convert=$build/cli/korvane-convert
sparse_bytes=$(((1 << 32) + 8192))  # sample bytes: 2^31 + 4096 rows of 16 bits

$build/tools/make-large-wave "$work/m1.wfm" $((1 << 20)) 16
$build/tools/make-large-wave "$work/m256.wfm" 268435456 16
$build/tools/make-large-wave "$work/sparse.wfm" 0 16
truncate -s $((200 + sparse_bytes)) "$work/sparse.wfm"

# Runs a command under /usr/bin/time; sets SECONDS_TAKEN and PEAK_KB.
timed() {
  /usr/bin/time -o "$work/time.txt" -f '%e %M' "$@"
  read -r SECONDS_TAKEN PEAK_KB < <(tail -1 "$work/time.txt")
}

echo "machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo)"
printf '%-52s %10s %8s\n' "run" "peak RSS" "seconds"
for input in m1 m256; do
  timed "$convert" -q "$work/$input.wfm" -o /dev/null
  printf '%-52s %7s KB %8s\n' "korvane-convert, $input.wfm -> /dev/null" "$PEAK_KB" "$SECONDS_TAKEN"
done
per_gib() {  # SECONDS: per GiB of samples of the sparse input
  awk -v s="$1" -v b="$sparse_bytes" 'BEGIN { printf "%.2f", s / (b / 1073741824) }'
}
timed "$convert" --whole -q "$work/sparse.wfm" -o /dev/null
printf '%-52s %7s KB %8s  (%s s per GiB of samples)\n' \
  "korvane-convert --whole, sparse 4 GiB+ -> /dev/null" "$PEAK_KB" "$SECONDS_TAKEN" \
  "$(per_gib "$SECONDS_TAKEN")"
# The table goes through a pipe to wc, which counts its bytes.
table_bytes=$( { /usr/bin/time -o "$work/time.txt" -f '%e %M' \
  "$convert" --whole -q "$work/sparse.wfm" -o /dev/stdout; } | wc -c)
read -r SECONDS_TAKEN PEAK_KB < <(tail -1 "$work/time.txt")
printf '%-52s %7s KB %8s  (%s s per GiB of samples)\n' \
  "korvane-convert --whole, sparse 4 GiB+ -> pipe to wc" "$PEAK_KB" "$SECONDS_TAKEN" \
  "$(per_gib "$SECONDS_TAKEN")"
awk -v b="$sparse_bytes" -v t="$table_bytes" 'BEGIN {
  printf "  %.0f sample bytes, %.0f rows, %.0f table bytes\n", b, b / 2, t }'
for input in m1 m256; do
  line=$($build/bench/korvane-convert-in-process "$work/$input.wfm" /dev/null)
  printf '%-52s %7s KB\n' "ConvertWaveFile in-process, $input.wfm -> /dev/null" \
    "$(echo "$line" | awk '{print $(NF-1)}')"
done
line=$($build/bench/korvane-convert-in-process "$work/sparse.wfm" /dev/null)
printf '%-52s %7s KB\n' "ConvertWaveFile in-process, sparse 4 GiB+ (256 MiB)" \
  "$(echo "$line" | awk '{print $(NF-1)}')"
