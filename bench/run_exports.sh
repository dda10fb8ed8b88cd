#!/usr/bin/env bash
# The binary exports (npz, mat, sr, wav) of the largest 16-bit input, timed
# as processes against dd from /dev/zero writing as many bytes into a new
# file in 128 KiB pieces: converter and dd run in turn, pair by pair
# (A B A B ...), each after a sync, and the ratio is taken within each pair.
# Prints the peak RSS of each conversion (/usr/bin/time -v). Then the time to
# load each file in the tool it is for (numpy.load touching both arrays;
# scipy.io.loadmat reading the (Level 5) MAT file; sigrok-cli piping the session
# into its wav output; soundfile reading the WAV) next to the time pandas
# needs to read the legacy table of a 10-million-row input.
#   bench/run_exports.sh [RUNS] [INPUT] [WORKDIR]
# Environment: CONVERT, another korvane-convert to time (an earlier build);
# FORMATS, the formats to time (default "npz mat sr wav"); LOAD=0 skips the
# loading times.
# INPUT defaults to /work/benchdata/w16.wfm when it exists, else one is made
# with make-large-wave. A format whose writer fails is reported and skipped.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/failed-command.sh"
cd "$(dirname "$0")/.."
runs=${1:-3}
input=${2:-/work/benchdata/w16.wfm}
work=${3:-${TMPDIR:-/tmp}/korvane-bench-exports}
build=build/native
convert=${CONVERT:-$build/cli/korvane-convert}
formats=${FORMATS:-npz mat sr wav}
python=/usr/bin/python3
mkdir -p "$work"
trap 'rm -f "$work"/out.* "$work"/zero.bin "$work"/load.* "$work"/time.txt' EXIT

if [[ ! -x $convert ]]; then
  cmake --preset native >/dev/null && cmake --build --preset native >/dev/null
fi
if [[ ! -f $input ]]; then
  input=$work/w16.wfm
  [[ -f $input ]] || $build/tools/make-large-wave "$input" 268435456 16
fi

# Times one command; sets SECONDS_TAKEN (to the millisecond: the clock read
# around it, as /usr/bin/time rounds to 10 ms) and PEAK_KB.
timed() {
  local start end status=0
  start=$(date +%s.%N)
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>&1 || status=$?
  end=$(date +%s.%N)
  SECONDS_TAKEN=$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b - a}')
  PEAK_KB=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  return $status
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
maximum() { printf '%s\n' "$@" | sort -g | tail -1; }

sample_kb=$((($(stat -c %s "$input") - 200) / 1024))
echo "machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo); input $input ($sample_kb KB of samples); pairs per format: $runs"
echo "goal: converter / dd <= 1.25 in each pair; peak RSS <= $((sample_kb + 65536)) KB (samples + 64 MiB)"
for format in $formats; do
  out=$work/out.$format
  if ! $convert -q -f $format --overwrite "$input" -o "$out" 2>"$work/time.txt"; then
    echo "== $format: not measured: $(head -1 "$work/time.txt")"
    continue
  fi
  bytes=$(stat -c %s "$out")
  rm -f "$out"; sync
  conv=() zero=() ratio=() rss=()
  for ((r = 0; r < runs; r++)); do
    timed $convert -q -f $format "$input" -o "$out"
    conv+=("$SECONDS_TAKEN"); rss+=("$PEAK_KB")
    rm -f "$out"; sync
    timed dd if=/dev/zero of="$work/zero.bin" bs=128K count="$bytes" iflag=count_bytes status=none
    zero+=("$SECONDS_TAKEN")
    rm -f "$work/zero.bin"; sync
    ratio+=("$(awk -v a="${conv[-1]}" -v b="$SECONDS_TAKEN" 'BEGIN {printf "%.2f", a / b}')")
  done
  echo "== $format: $bytes bytes"
  echo "converter:       median $(median "${conv[@]}") s  (runs: ${conv[*]})"
  echo "dd /dev/zero:    median $(median "${zero[@]}") s  (runs: ${zero[*]})"
  echo "converter / dd, pair by pair: ${ratio[*]}  (median $(median "${ratio[@]}"))"
  echo "peak RSS: $(maximum "${rss[@]}") KB (goal <= $((sample_kb + 65536)) KB)"
done

[[ ${LOAD:-1} == 0 ]] && exit 0

# Loading, on a 10-million-row input.
rows=10000000
load=$work/load.wfm
$build/tools/make-large-wave "$load" $((2 * rows)) 16 >/dev/null
echo "== loading $rows rows in their tools (one run each)"
load_time() {  # WHAT COMMAND...
  local what=$1
  shift
  if timed "$@"; then
    printf '%-46s %6s s\n' "$what" "$SECONDS_TAKEN"
  else
    printf '%-46s failed\n' "$what"
  fi
}
$convert -q "$load" -o "$work/load.csv"
load_time "pandas.read_csv of the legacy table" $python -c "
import pandas as pd, sys
t = pd.read_csv(sys.argv[1], skiprows=1, header=None, usecols=[3, 4])
assert len(t) == $rows" "$work/load.csv"
rm -f "$work/load.csv"
for format in npz mat sr wav; do
  file=$work/load.$format
  $convert -q -f $format "$load" -o "$file" 2>/dev/null || { printf '%-46s no file\n' "$format"; continue; }
  case $format in
    npz) load_time "numpy.load (npz), both arrays touched" $python -c "
import numpy as np, sys
z = np.load(sys.argv[1]); t = z['time']; a = z['amplitude']
assert len(t) == len(a) == $rows and t.sum() > 0" "$file" ;;
    mat) load_time "scipy.io.loadmat (mat), every variable" $python -c "
import scipy.io, sys
m = scipy.io.loadmat(sys.argv[1]); t = m['time']; a = m['amplitude']
assert t.size == a.size == $rows" "$file" ;;
    sr) load_time "sigrok-cli -i (sr) -O wav > /dev/null" sigrok-cli -i "$file" -O wav ;;
    wav) load_time "soundfile.read (wav)" $python -c "
import soundfile, sys
data, rate = soundfile.read(sys.argv[1], dtype='float32')
assert len(data) == $rows" "$file" ;;
  esac
  rm -f "$file"
done
rm -f "$load"
