#!/usr/bin/env bash
# Whole conversions of the largest inputs (268435456 sample bytes, 16- and
# 32-bit), timed as processes: the converter to /dev/null and to a new file,
# the per-row printf baseline to /dev/null, and the yardstick of just writing
# the same bytes (cat of the finished table into a new file).
#   bench/run_largest.sh [RUNS] [WORKDIR]
# Prints each figure's median and the ratios. Needs the native build.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
work=${2:-${TMPDIR:-/tmp}/korvane-bench}
build=build/native
mkdir -p "$work"

if [[ ! -x $build/cli/korvane-convert ]]; then
  cmake --preset native >/dev/null && cmake --build --preset native >/dev/null
fi

for bits in 16 32; do
  [[ -f $work/w$bits.wfm ]] || $build/tools/make-large-wave "$work/w$bits.wfm" 268435456 "$bits"
done

# Runs a command RUNS times; prints "median_seconds max_rss_kb".
measure() {
  local n=$1; shift
  local times=() rss=0
  for ((r = 0; r < n; r++)); do
    rm -f "$work/out.csv" "$work/copy.csv"
    local line
    /usr/bin/time -o "$work/time.txt" -f '%e %M' "$@" >/dev/null 2>&1
    line=$(tail -1 "$work/time.txt")
    times+=("${line% *}")
    ((${line#* } > rss)) && rss=${line#* }
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  echo "$median $rss"
}

echo "machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo); runs per figure: $runs"
for bits in 16 32; do
  in=$work/w$bits.wfm
  read -r null_s null_rss < <(measure "$runs" $build/cli/korvane-convert -q "$in" -o /dev/null)
  read -r file_s file_rss < <(measure "$runs" $build/cli/korvane-convert -q "$in" -o "$work/out.csv")
  $build/cli/korvane-convert -q "$in" -o "$work/table.csv"
  bytes=$(stat -c %s "$work/table.csv")
  read -r cat_s _ < <(measure "$runs" sh -c "cat '$work/table.csv' > '$work/copy.csv'")
  rm -f "$work/table.csv" "$work/out.csv" "$work/copy.csv"
  echo "== $bits-bit samples: $((268435456 / (bits / 8))) rows, $bytes table bytes"
  echo "converter to /dev/null:   ${null_s} s  (peak RSS ${null_rss} KB)"
  echo "converter to a new file:  ${file_s} s  (peak RSS ${file_rss} KB)"
  echo "yardstick (cat to file):  ${cat_s} s"
  awk -v a="$file_s" -v b="$cat_s" 'BEGIN {printf "file / yardstick:         %.2f\n", a / b}'
  if [[ $bits == 16 && ${KORVANE_BENCH_BASELINE:-1} == 1 ]]; then
    read -r base_s base_rss < <(measure 1 $build/bench/korvane-printf-baseline "$in" /dev/null)
    echo "printf baseline to /dev/null: ${base_s} s  (peak RSS ${base_rss} KB)"
    awk -v a="$base_s" -v b="$null_s" 'BEGIN {printf "baseline / converter:     %.1fx\n", a / b}'
  fi
done
