#!/usr/bin/env bash
# Whole conversions of the largest inputs (268435456 sample bytes, 16- and
# 32-bit), timed as processes: the converter to /dev/null and to a new file,
# the per-row printf baseline to /dev/null, and yardsticks for just writing
# the same bytes to a new file on the same disk:
#  - cat of the finished table into a new file: GNU cat copies inside the
#    kernel (copy_file_range) when both ends are files, the cheapest way
#    there is to put those bytes into a new file;
#  - dd copying the finished table into a new file in 1 MiB reads and
#    writes: the ordinary write path of a program that makes its bytes in
#    user memory (the converter writes in 128 KiB pieces, which this VM
#    takes much faster than 1 MiB writes);
#  - dd from /dev/zero: writes from one small, always-cached buffer, a lower
#    bound no real data reaches.
# The converter and cat also run once more each followed by an fsync of the
# new file (sync FILE), which times the bytes all the way onto the disk
# rather than into the page cache.
# The converter to a file and the yardsticks run in turn, pair by pair, each
# after a sync, so that the page cache's state hits them alike.
#   bench/run_largest.sh [RUNS] [WORKDIR]
# Prints each figure's median and the ratios. Needs the native build
# (KORVANE_BUILD=DIR: another build folder's, e.g. an earlier version's).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/failed-command.sh"
cd "$(dirname "$0")/.."
runs=${1:-5}
work=${2:-${TMPDIR:-/tmp}/korvane-bench}
build=${KORVANE_BUILD:-build/native}
mkdir -p "$work"

if [[ ! -x $build/cli/korvane-convert ]]; then
  cmake --preset native >/dev/null && cmake --build --preset native >/dev/null
fi
for bits in 16 32; do
  [[ -f $work/w$bits.wfm ]] || $build/tools/make-large-wave "$work/w$bits.wfm" 268435456 "$bits"
done

# Times one command; sets SECONDS_TAKEN and PEAK_KB.
timed() {
  /usr/bin/time -o "$work/time.txt" -f '%e %M' "$@" >/dev/null 2>&1
  read -r SECONDS_TAKEN PEAK_KB < <(tail -1 "$work/time.txt")
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
maximum() { printf '%s\n' "$@" | sort -g | tail -1; }

echo "machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo); runs per figure: $runs"
for bits in 16 32; do
  in=$work/w$bits.wfm
  $build/cli/korvane-convert -q "$in" -o "$work/table.csv"
  bytes=$(stat -c %s "$work/table.csv")
  # One untimed write of as many bytes first: on this VM the first program
  # to fill memory it has not used for a while pays for the host handing
  # those pages back, whichever program it is.
  cat "$work/table.csv" > "$work/copy.csv"; rm -f "$work/copy.csv"; sync
  null=() file=() yard=() cats=() zeros=() rss=() durable=() durablecat=()
  # Each measurement into a file runs after a sync and removes its output;
  # their order rotates from run to run so that none always goes first.
  measure() {
    case $1 in
      file)
        timed $build/cli/korvane-convert -q "$in" -o "$work/out.csv"
        file+=("$SECONDS_TAKEN"); rss+=("$PEAK_KB") ;;
      dd)
        timed dd if="$work/table.csv" of="$work/out.csv" bs=1M status=none
        yard+=("$SECONDS_TAKEN") ;;
      cat)
        timed sh -c "cat '$work/table.csv' > '$work/out.csv'"
        cats+=("$SECONDS_TAKEN") ;;
      zero)
        timed dd if=/dev/zero of="$work/out.csv" bs=1M count="$bytes" iflag=count_bytes status=none
        zeros+=("$SECONDS_TAKEN") ;;
      durable)
        timed sh -c "$build/cli/korvane-convert -q '$in' -o '$work/out.csv' && sync '$work/out.csv'"
        durable+=("$SECONDS_TAKEN") ;;
      durablecat)
        timed sh -c "cat '$work/table.csv' > '$work/out.csv' && sync '$work/out.csv'"
        durablecat+=("$SECONDS_TAKEN") ;;
    esac
    rm -f "$work/out.csv"; sync
  }
  order=(file dd cat zero durable durablecat)
  for ((r = 0; r < runs; r++)); do
    timed $build/cli/korvane-convert -q "$in" -o /dev/null
    null+=("$SECONDS_TAKEN"); rss+=("$PEAK_KB")
    rm -f "$work/out.csv"; sync
    for ((k = 0; k < ${#order[@]}; k++)); do
      measure "${order[$(((k + r) % ${#order[@]}))]}"
    done
  done
  ratios() {  # pair by pair: $1[i] / $2[i]
    local -n a=$1 b=$2
    for ((i = 0; i < ${#a[@]}; i++)); do
      awk -v x="${a[$i]}" -v y="${b[$i]}" 'BEGIN {printf "%.3f\n", x / y}'
    done | tr '\n' ' '
  }
  ratio=($(ratios file yard)) catratio=($(ratios file cats)) durableratio=($(ratios durable durablecat))
  rm -f "$work/table.csv"
  echo "== $bits-bit samples: $((268435456 / (bits / 8))) rows, $bytes table bytes"
  echo "converter to /dev/null:   median $(median "${null[@]}") s  (runs: ${null[*]})"
  echo "converter to a new file:  median $(median "${file[@]}") s  (runs: ${file[*]})"
  echo "dd copy of the table:     median $(median "${yard[@]}") s  (runs: ${yard[*]})"
  echo "file / dd copy, pair by pair: median $(median "${ratio[@]}")  (pairs: ${ratio[*]})"
  echo "cat (in-kernel copy):     median $(median "${cats[@]}") s  (runs: ${cats[*]})"
  echo "file / cat, pair by pair: median $(median "${catratio[@]}")  (pairs: ${catratio[*]})"
  echo "dd from /dev/zero:        median $(median "${zeros[@]}") s  (runs: ${zeros[*]})"
  echo "onto the disk (+ fsync): converter median $(median "${durable[@]}") s  (runs: ${durable[*]})"
  echo "                         cat median $(median "${durablecat[@]}") s  (runs: ${durablecat[*]})"
  echo "converter / cat onto the disk, pair by pair: median $(median "${durableratio[@]}")  (pairs: ${durableratio[*]})"
  echo "peak RSS of the converter: $(maximum "${rss[@]}") KB (sample bytes: 262144 KB)"
  if [[ $bits == 16 && ${KORVANE_BENCH_BASELINE:-1} == 1 ]]; then
    timed $build/bench/korvane-printf-baseline "$in" /dev/null
    echo "printf baseline to /dev/null: $SECONDS_TAKEN s (one run)"
    awk -v a="$SECONDS_TAKEN" -v b="$(median "${null[@]}")" \
      'BEGIN {printf "baseline / converter to /dev/null: %.1fx\n", a / b}'
  fi
done
