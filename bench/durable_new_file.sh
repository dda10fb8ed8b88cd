#!/usr/bin/env bash
# What it would cost to put a new table onto the disk before it gets its
# name (an fdatasync before the link or rename, for safety against a power
# loss; a kill needs none), on the largest inputs (268435456 sample bytes,
# 16- and 32-bit). Pair by pair, in one run, each after a sync:
#  - the converter into a new table (named when complete, no fsync);
#  - the same followed by an fsync of the table (sync FILE), which costs
#    what an fdatasync before naming it would;
#  - dd from /dev/zero writing as many bytes in 128 KiB writes, the yardstick
#    the write path is held to;
#  - with OTHER_CONVERTER, that program into a new table too (an earlier
#    build, to compare the ways of making the new file).
#   bench/durable_new_file.sh [RUNS] [WORKDIR] [OTHER_CONVERTER]
# Prints each figure's runs and median and the ratios pair by pair. Needs
# the native build.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/failed-command.sh"
cd "$(dirname "$0")/.."
runs=${1:-3}
work=${2:-${TMPDIR:-/tmp}/korvane-durable}
other=${3:-}
build=build/native
convert=$build/cli/korvane-convert
mkdir -p "$work"
trap 'rm -f "$work/out.csv"' EXIT

input() {  # the largest input of $1 bits: the shared one, or made here
  local shared=/work/benchdata/w$1.wfm
  if [[ -f $shared ]]; then
    echo "$shared"
  else
    [[ -f $work/w$1.wfm ]] || $build/tools/make-large-wave "$work/w$1.wfm" 268435456 "$1"
    echo "$work/w$1.wfm"
  fi
}

# Times one command; sets SECONDS_TAKEN.
timed() {
  /usr/bin/time -o "$work/time.txt" -f '%e' "$@" >/dev/null 2>&1
  SECONDS_TAKEN=$(tail -1 "$work/time.txt")
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratios() {  # pair by pair: $1[i] / $2[i]
  local -n a=$1 b=$2
  for ((i = 0; i < ${#a[@]}; i++)); do
    awk -v x="${a[$i]}" -v y="${b[$i]}" 'BEGIN {printf "%.3f\n", x / y}'
  done | tr '\n' ' '
}

echo "machine: $(nproc) cores; runs per figure: $runs; $(df -T "$work" | awk 'NR == 2 {print $2}') under $work"
for bits in 16 32; do
  in=$(input "$bits")
  rm -f "$work/out.csv"
  $convert -q "$in" -o "$work/out.csv"
  bytes=$(stat -c %s "$work/out.csv")
  rm -f "$work/out.csv"
  sync
  plain=() durable=() zeros=() others=()
  measure() {
    case $1 in
      plain)
        timed $convert -q "$in" -o "$work/out.csv"
        plain+=("$SECONDS_TAKEN") ;;
      durable)
        timed sh -c "$convert -q '$in' -o '$work/out.csv' && sync '$work/out.csv'"
        durable+=("$SECONDS_TAKEN") ;;
      zero)
        timed dd if=/dev/zero of="$work/out.csv" bs=128K count="$bytes" iflag=count_bytes status=none
        zeros+=("$SECONDS_TAKEN") ;;
      other)
        timed "$other" -q "$in" -o "$work/out.csv"
        others+=("$SECONDS_TAKEN") ;;
    esac
    rm -f "$work/out.csv"
    sync
  }
  order=(plain durable zero)
  [[ -n $other ]] && order+=(other)
  for ((r = 0; r < runs; r++)); do
    for ((k = 0; k < ${#order[@]}; k++)); do
      measure "${order[$(((k + r) % ${#order[@]}))]}"
    done
  done
  echo "== $bits-bit samples: $bytes table bytes"
  echo "converter into a new table:  median $(median "${plain[@]}") s  (runs: ${plain[*]})"
  echo "the same + fsync:            median $(median "${durable[@]}") s  (runs: ${durable[*]})"
  echo "dd from /dev/zero, 128 KiB:  median $(median "${zeros[@]}") s  (runs: ${zeros[*]})"
  r=($(ratios plain zeros))
  echo "converter / dd, pair by pair: median $(median "${r[@]}")  (pairs: ${r[*]})"
  r=($(ratios durable zeros))
  echo "converter + fsync / dd, pair by pair: median $(median "${r[@]}")  (pairs: ${r[*]})"
  r=($(ratios durable plain))
  echo "converter + fsync / converter, pair by pair: median $(median "${r[@]}")  (pairs: ${r[*]})"
  if [[ -n $other ]]; then
    echo "$other into a new table: median $(median "${others[@]}") s  (runs: ${others[*]})"
    r=($(ratios plain others))
    echo "converter / $other, pair by pair: median $(median "${r[@]}")  (pairs: ${r[*]})"
  fi
done
