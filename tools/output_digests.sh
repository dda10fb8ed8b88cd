#!/usr/bin/env bash
# Prints the md5 of every format korvane-convert writes (table, csv, csv with
# --rows, xlsx, npz, mat, sr, wav) for the demo and the largest 16- and 32-bit
# inputs, and of its help and usage-error texts, so that a change meant to
# keep the outputs as they are can be checked byte for byte against an
# earlier build: run it with both builds and diff the lists.
#   tools/output_digests.sh [CONVERT] [WORKDIR] > digests.txt
# CONVERT defaults to build/native/cli/korvane-convert; the large inputs are
# /work/benchdata/w16.wfm and w32.wfm (LARGE_DIR=... to change), made with
# make-large-wave when missing. The clock is frozen with faketime, as the
# table and the workbook carry the conversion time (frozen, not just shifted:
# the workbook stores the second it was finished); outputs are written one
# at a time and removed once digested (the largest table is about 4.4 GB).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/failed-command.sh"
cd "$(dirname "$0")/.."
convert=$(realpath "${1:-build/native/cli/korvane-convert}")
work=${2:-${TMPDIR:-/tmp}/korvane-digests}
large=${LARGE_DIR:-/work/benchdata}
rows=100
mkdir -p "$work" "$large"
trap 'rm -rf "$work"/out' EXIT

make_large=$(dirname "$convert")/../tools/make-large-wave
for bits in 16 32; do
  [[ -f $large/w$bits.wfm ]] || "$make_large" "$large/w$bits.wfm" 268435456 "$bits"
done

# The inputs are named by the same paths in every run: their names are stored
# in the outputs.
inputs=("$PWD/samples/demo.wfm" "$large/w16.wfm" "$large/w32.wfm")
# Monotonic time stays real: only the wall clock is printed into outputs.
frozen() { FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f '2026-01-02 03:04:05' "$@"; }

for input in "${inputs[@]}"; do
  for case in table csv "csv --rows $rows" xlsx npz mat sr wav; do
    read -r format option <<<"$case"
    ext=$format
    [[ $format == table ]] && ext=csv
    rm -rf "$work/out" && mkdir "$work/out"
    out=$work/out/o.$ext
    status=0
    # shellcheck disable=SC2086
    frozen "$convert" -q -f "$format" $option "$input" -o "$out" 2>"$work/out/err" || status=$?
    if ((status == 0)); then
      digest=$(md5sum <"$out" | cut -d' ' -f1)
    else
      digest="failed($status): $(head -1 "$work/out/err")"
    fi
    printf '%-14s %-16s %s\n' "$(basename "$input")" "$case" "$digest"
  done
done

# The texts the user sees without converting.
rm -rf "$work/out" && mkdir "$work/out"
demo=${inputs[0]}
texts=(
  "--help"
  "--version"
  "-f nope $demo"
  "-f table --rows 5 $demo"
  "-f npz --rows 5 $demo"
  "--rows 5 $demo -o $work/out/x.mat"
  "$demo -o $work/out/x.XLSX"
  "$demo -o $work/out/x.Wav"
  "$demo $demo -o $work/out/x.csv -f csv"
  "--format"
  "--rows 0 $demo"
)
for args in "${texts[@]}"; do
  status=0
  # shellcheck disable=SC2086
  text=$(cd "$work/out" && frozen "$convert" -q $args 2>&1) || status=$?
  printf '%-40s %s %s\n' "${args//$work\/out\//}" "$status" "$(md5sum <<<"$text" | cut -d' ' -f1)"
  rm -f "$work"/out/x.*
done
