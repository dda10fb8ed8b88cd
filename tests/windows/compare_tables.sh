#!/usr/bin/env bash
# The tables of a Windows build of korvane-convert under Wine against the
# native build's, byte for byte with the GenTime value aside.
#
#   tests/windows/compare_tables.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR [LARGE_SAMPLE_BYTES]
#
# Converts the shipped demo waveform and the demo with a signaling NaN of
# either sign as its horizontal scale (printed as stored, never quieted),
# then a generated waveform of LARGE_SAMPLE_BYTES sample bytes (16-bit;
# default 268435456, the most one conversion reads, whose table is over
# 4 GiB: a 32-bit program needs 64-bit file offsets for it; 0 skips it).
# The Windows program is copied into, and run from, a folder whose path has
# spaces and Chinese characters, with inputs and outputs named relative to
# it. Big files are compared by checksum and deleted as soon as possible.
# Ends with "N passed, M failed"; exits 1 on any failure.
set -u

. "$(dirname "$0")/wine_common.sh"
compared_builds "[LARGE_SAMPLE_BYTES]" "$@"
large_bytes=${3:-268435456}
make_large="$native_dir/tools/make-large-wave"

wine_work korvane-tables
use_chinese_locale
converter_folder "Korvane 表格 转换"

# The first two rows with the GenTime value taken out, then a checksum of
# everything after them.
table_digest() {
  local rows
  rows=$(head -n 2 "$1" | wc -c)
  head -n 2 "$1" | sed 's/^GenTime,[^,]*,/GenTime,,/' | md5sum
  tail -c +$((rows + 1)) "$1" | md5sum
  wc -c <"$1"
}

# Converts NAME.wfm in the folder with both builds and compares the tables.
# The Windows program runs with the folder as its working directory.
compare() {  # NAME WHAT SECONDS
  local name=$1 what=$2 limit=$3 started native_digest status
  rm -f "$folder/$name-native.csv" "$folder/$name-windows.csv"
  "$native" "$folder/$name.wfm" -o "$folder/$name-native.csv" -q
  native_digest=$(table_digest "$folder/$name-native.csv")
  rm -f "$folder/$name-native.csv"
  started=${EPOCHREALTIME/./}
  (cd "$folder" && timeout --kill-after=10 "$limit" "$loader" korvane-convert.exe "$name.wfm" \
      -o "$name-windows.csv" -q)
  status=$?
  echo "     $what: $(seconds_since "$started") s under Wine," \
    "$(wc -c <"$folder/$name-windows.csv" 2>/dev/null) bytes"
  if [ "$status" -eq 0 ] && [ "$(table_digest "$folder/$name-windows.csv")" = "$native_digest" ]; then
    pass "$what: the table equals the native build's"
  else
    fail "$what: the table equals the native build's (exit status $status)"
  fi
  table_bytes=$(wc -c <"$folder/$name-windows.csv" 2>/dev/null || echo 0)
  rm -f "$folder/$name-windows.csv"
}

# A copy of the demo with these eight bytes as its horizontal scale.
with_horizontal_scale() {  # NAME HEX_LITTLE_ENDIAN
  cp "$root/samples/demo.wfm" "$folder/$1.wfm"
  printf "$(echo "$2" | sed 's/../\\x&/g')" |
    dd of="$folder/$1.wfm" bs=1 seek=104 conv=notrunc status=none
}

start_wine "$loader"

cp "$root/samples/demo.wfm" "$folder/demo.wfm"
compare demo "the demo" 120
with_horizontal_scale snan 010000000000f07f
compare snan "a signaling NaN horizontal scale" 120
with_horizontal_scale negative-snan 000000000000f4ff
compare negative-snan "a negative signaling NaN horizontal scale" 120

if [ "$large_bytes" -gt 0 ]; then
  "$make_large" "$folder/large.wfm" "$large_bytes" 16
  compare large "$large_bytes sample bytes" 3000
  rm -f "$folder/large.wfm"
  if [ "$large_bytes" -ge 268435456 ]; then
    if [ "$table_bytes" -gt 4294967296 ]; then
      pass "the table of $large_bytes sample bytes is larger than 4 GiB"
    else
      fail "the table of $large_bytes sample bytes is larger than 4 GiB ($table_bytes bytes)"
    fi
  fi
fi

wine_finish
