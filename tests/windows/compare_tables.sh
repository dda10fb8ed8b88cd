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

if [ $# -lt 2 ]; then
  echo "usage: $0 NATIVE_BUILD_DIR WINDOWS_BUILD_DIR [LARGE_SAMPLE_BYTES]" >&2
  exit 2
fi
native_dir=$(realpath "$1")
windows_dir=$(realpath "$2")
large_bytes=${3:-268435456}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

native="$native_dir/cli/korvane-convert"
make_large="$native_dir/tools/make-large-wave"
converter="$windows_dir/cli/korvane-convert.exe"
loader=$("$root/scripts/wine-loader.sh" "$converter")
wineserver=/usr/lib/wine/wineserver

work=$(mktemp -d /tmp/korvane-tables.XXXXXX)
folder="$work/Korvane 表格 转换"
passed=0
failed=0
pass() { passed=$((passed + 1)); echo "PASS $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1"; }
cleanup() {
  WINEPREFIX="$work/prefix" timeout 30 "$wineserver" -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Paths with Chinese characters reach Wine through the UTF-8 locale.
if ! locale -a 2>/dev/null | grep -qiE '^zh_CN\.utf-?8$'; then
  echo "FAIL the zh_CN.UTF-8 locale is not generated"
  echo "0 passed, 1 failed"
  exit 1
fi
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

mkdir -p "$folder"
cp "$converter" "$folder/korvane-convert.exe"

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
  local name=$1 what=$2 limit=$3 started native_digest status micros
  rm -f "$folder/$name-native.csv" "$folder/$name-windows.csv"
  "$native" "$folder/$name.wfm" -o "$folder/$name-native.csv" -q
  native_digest=$(table_digest "$folder/$name-native.csv")
  rm -f "$folder/$name-native.csv"
  started=${EPOCHREALTIME/./}
  (cd "$folder" && timeout --kill-after=10 "$limit" "$loader" korvane-convert.exe "$name.wfm" \
      -o "$name-windows.csv" -q)
  status=$?
  micros=$((${EPOCHREALTIME/./} - started))
  printf '     %s: %d.%01d s under Wine, %s bytes\n' "$what" $((micros / 1000000)) \
    $((micros / 100000 % 10)) "$(wc -c <"$folder/$name-windows.csv" 2>/dev/null)"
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

# A first run makes the prefix: its time is not the conversion's. The server
# and Wine's services then stay up between the conversions.
timeout 300 "$loader" wineboot -i >/dev/null 2>&1
"$wineserver" -p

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

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
