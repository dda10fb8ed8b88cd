#!/usr/bin/env bash
# The converter writing a new table file against a program that only writes
# as many bytes from memory: dd from /dev/zero in 128 KiB writes into a new
# file on the same disk. Pair by pair in one run: each pair times both, one
# after the other (the converter first in odd pairs, dd first in even ones),
# each into a file that did not exist, after a sync, so the page cache's
# state hits them alike. Single timings on a shared machine swing several
# fold; the ratio within a pair is the figure to read. The processor time
# (user + system) of each is printed too: while other programs keep the
# cores busy, the wall-time ratio follows it.
#   bench/run_write_path.sh [PAIRS] [WORKDIR]
# Inputs (256 MiB of samples each): the largest 16- and 32-bit ones (a noisy
# full-range sine; nearly every 32-bit sample is a value of its own), a
# 32-bit capture of a 12-bit converter, and random 32-bit samples.
# KORVANE_BENCH_INPUTS="w16 w32 adc12 rand32" picks some; KORVANE_BENCHDATA
# names a folder holding w16.wfm and w32.wfm already (they are made in
# WORKDIR otherwise); KORVANE_CONVERT names another converter binary to
# time. Needs the native build. Prints every pair and the
# medians; the load of the machine before and after.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/failed-command.sh"
cd "$(dirname "$0")/.."
pairs=${1:-7}
work=${2:-${TMPDIR:-/tmp}/korvane-write-path}
build=build/native
convert=${KORVANE_CONVERT:-$build/cli/korvane-convert}
mkdir -p "$work"

if [[ ! -x $convert ]]; then
  cmake --preset native >/dev/null && cmake --build --preset native >/dev/null
fi

# Where each input is, made when missing: NAME BITS KIND.
input_for() {
  local name=$1 bits=$2 kind=$3
  local data=${KORVANE_BENCHDATA:-}
  if [[ -n $data && -f $data/$name.wfm ]]; then
    echo "$data/$name.wfm"
    return
  fi
  [[ -f $work/$name.wfm ]] || $build/tools/make-large-wave "$work/$name.wfm" 268435456 "$bits" "$kind"
  echo "$work/$name.wfm"
}

# "WALL CPU": the seconds one command takes, and the processor seconds
# (user + system) it used.
seconds_of() {
  /usr/bin/time -o "$work/time.txt" -f '%e %U %S' "$@" >/dev/null 2>&1
  tail -1 "$work/time.txt" | awk '{printf "%.2f %.2f\n", $1, $2 + $3}'
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

run_converter() {
  rm -f "$out"
  sync
  seconds_of "$convert" -q "$in" -o "$out"
}
run_dd() {
  rm -f "$out"
  sync
  seconds_of dd if=/dev/zero of="$out" bs=128K count="$bytes" iflag=count_bytes status=none
}

echo "machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo);" \
  "load before: $(cut -d' ' -f1-3 /proc/loadavg); pairs: $pairs"
out=$work/out.csv
for name in ${KORVANE_BENCH_INPUTS:-w16 w32 adc12 rand32}; do
  case $name in
    w16) in=$(input_for w16 16 sine) ;;
    w32) in=$(input_for w32 32 sine) ;;
    adc12) in=$(input_for adc12 32 adc12) ;;
    rand32) in=$(input_for rand32 32 random) ;;
    *) echo "unknown input $name" >&2; exit 2 ;;
  esac
  rm -f "$out"
  "$convert" -q "$in" -o "$out"
  bytes=$(stat -c %s "$out")
  # One untimed write of as many bytes first: the first program to fill
  # memory the machine has not used for a while pays for getting it back.
  run_dd >/dev/null
  converter=() zeros=() ratios=() cpuratios=()
  echo "== $name: $in, $bytes table bytes"
  for ((p = 1; p <= pairs; p++)); do
    if ((p % 2 == 1)); then
      read -r a acpu < <(run_converter)
      read -r b bcpu < <(run_dd)
    else
      read -r b bcpu < <(run_dd)
      read -r a acpu < <(run_converter)
    fi
    ratio=$(awk -v x="$a" -v y="$b" 'BEGIN {printf "%.3f", x / y}')
    cpuratio=$(awk -v x="$acpu" -v y="$bcpu" 'BEGIN {printf "%.2f", x / y}')
    converter+=("$a") zeros+=("$b") ratios+=("$ratio") cpuratios+=("$cpuratio")
    echo "pair $p: converter $a s, dd $b s, ratio $ratio" \
      "(processor time: converter $acpu s, dd $bcpu s, ratio $cpuratio)"
  done
  rm -f "$out"
  sync
  echo "$name: median ratio $(median "${ratios[@]}") (pairs: ${ratios[*]});" \
    "median converter $(median "${converter[@]}") s, dd $(median "${zeros[@]}") s;" \
    "processor time ratio median $(median "${cpuratios[@]}")"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
