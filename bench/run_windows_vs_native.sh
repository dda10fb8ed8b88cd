#!/usr/bin/env bash
# The Windows korvane-convert.exe (x64 unless WINDOWS_BUILD says) under
# Wine against the native converter on the largest inputs (268435456 sample
# bytes, 16- and 32-bit),
# for the legacy table and each format, into the null device (NUL under
# Wine, /dev/null natively) and into a new file on the same disk. Each pair
# runs Wine first, then native, each after a sync with the previous output
# removed, and the ratio Wine / native is taken within the pair.
# Then Wine's own file layer: a small Windows program (built here with
# mingw-w64) writing N bytes of zeros in 128 KiB pieces with WriteFile,
# into a new file and into NUL, against dd from /dev/zero doing the same,
# an empty Windows program against /bin/true (the process start-up
# that every Wine run above carries), and the same program starting as many
# threads as the converter does against it starting none (what the
# threads' start costs under Wine).
# One Wine prefix and one persistent wineserver (wineserver -p) serve every
# run, so the prefix's creation and the server's start are not timed; the
# prefix is removed at the end.
#   bench/run_windows_vs_native.sh [RUNS] [WORKDIR]
# Environment: INPUT_DIR (default /work/benchdata, holding w16.wfm and
# w32.wfm; made with make-large-wave in WORKDIR when missing), FORMATS (default "table csv xlsx npz mat sr wav"), BITS
# (default "16 32"), TARGETS (default "null file"), FILL_BYTES (default
# 4294967296: the bytes the file-layer runs write), PARTS (default
# "convert files": either part alone), CPUS (default "0-1 all": each
# figure once pinned with taskset to each CPU list given, "all" for no pin;
# the converter starts one worker for each CPU it may use).
# Each side's wall time is printed with its user and system time (the
# process's own, from /usr/bin/time) and, for Wine, the CPU time the
# persistent wineserver spent meanwhile, which no process's times include.
# The file layer's runs are not pinned.
# Needs the native and windows-x64 builds (NATIVE_BUILD, default
# build/native, and WINDOWS_BUILD, default build/windows-x64; give
# build/windows-i686 for the 32-bit converter under 32-bit Wine).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/failed-command.sh"
cd "$(dirname "$0")/.."
runs=${1:-5}
work=${2:-${TMPDIR:-/tmp}/korvane-bench-windows}
formats=${FORMATS:-table csv xlsx npz mat sr wav}
bits_list=${BITS:-16 32}
targets=${TARGETS:-null file}
fill_bytes=${FILL_BYTES:-4294967296}
parts=${PARTS:-convert files}
native=${NATIVE_BUILD:-build/native}/cli/korvane-convert
windows=${WINDOWS_BUILD:-build/windows-x64}/cli/korvane-convert.exe
for program in "$native" "$windows"; do
  [[ -x $program || -f $program ]] || { echo "missing $program: build its preset first" >&2; exit 1; }
done
mkdir -p "$work"

prefix=$work/wine-prefix
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(scripts/wine-loader.sh "$windows")
cpu_sets=${CPUS:-0-1 all}
cleanup() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$prefix" "$work"/out.* "$work"/fill.* "$work"/time.txt "$work"/times.txt
}
trap cleanup EXIT
rm -rf "$prefix"
mkdir -p "$prefix"
/usr/lib/wine/wineserver -p
"$wine" cmd /c exit >/dev/null 2>&1 || true  # creates the prefix, untimed
# This prefix's wineserver: the one whose working folder is its server
# folder, named after the prefix's device and inode.
server_dir=$(printf 'server-%x-%x' "0x$(stat -c %D "$prefix")" "$(stat -c %i "$prefix")")
server_pid=
for pid in $(pgrep -x wineserver64; pgrep -x wineserver); do
  [[ $(readlink "/proc/$pid/cwd" 2>/dev/null) == */$server_dir ]] && server_pid=$pid
done

# The Windows name of a Linux path (Wine's drive Z: is /).
windows_name() { local p=$1; echo "Z:${p//\//\\}"; }

# The CPU time the wineserver has taken so far, in seconds (0 when unknown).
server_seconds() {
  [[ -n $server_pid && -r /proc/$server_pid/stat ]] || { echo 0; return; }
  awk -v hz="$(getconf CLK_TCK)" '{sub(/.*\) /, ""); printf "%.3f", ($12 + $13) / hz}' "/proc/$server_pid/stat"
}

# Times one command; sets SECONDS_TAKEN (the clock read around it, to the
# millisecond), USER_SECONDS and SYSTEM_SECONDS (its own and its children's
# CPU time) and SERVER_SECONDS (the wineserver's meanwhile). Fails as the
# command does.
timed() {
  local start end status=0 server_start
  server_start=$(server_seconds)
  start=$(date +%s.%N)
  /usr/bin/time -o "$work/times.txt" -f '%U %S' "$@" >/dev/null 2>"$work/time.txt" || status=$?
  end=$(date +%s.%N)
  SECONDS_TAKEN=$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b - a}')
  read -r USER_SECONDS SYSTEM_SECONDS < <(tail -1 "$work/times.txt")
  SERVER_SECONDS=$(awk -v a="$server_start" -v b="$(server_seconds)" 'BEGIN {printf "%.3f", b - a}')
  return $status
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# Runs RUNS pairs of the two commands (A first) and prints the figures.
#   pairs LABEL REMOVE -- A... -- B...
pairs() {
  local label=$1 remove=$2
  shift 3
  local a=() b=()
  while [[ $1 != -- ]]; do a+=("$1"); shift; done
  shift
  b=("$@")
  local ta=() tb=() ua=() ub=() sa=() sb=() wa=() r=() i
  for ((i = 0; i < runs; i++)); do
    rm -f $remove; sync
    if ! timed "${pin[@]}" "${a[@]}"; then echo "== $label: Wine run failed: $(head -1 "$work/time.txt")"; return 0; fi
    ta+=("$SECONDS_TAKEN") ua+=("$USER_SECONDS") sa+=("$SYSTEM_SECONDS") wa+=("$SERVER_SECONDS")
    rm -f $remove; sync
    if ! timed "${pin[@]}" "${b[@]}"; then echo "== $label: native run failed: $(head -1 "$work/time.txt")"; return 0; fi
    tb+=("$SECONDS_TAKEN") ub+=("$USER_SECONDS") sb+=("$SYSTEM_SECONDS")
    r+=("$(ratio "${ta[-1]}" "${tb[-1]}")")
  done
  rm -f $remove; sync
  printf '== %s, %s\n' "$label" "$cpus_label"
  printf '   Wine   median %s s wall, %s s user, %s s system, wineserver %s s  (wall runs: %s)\n' \
    "$(median "${ta[@]}")" "$(median "${ua[@]}")" "$(median "${sa[@]}")" "$(median "${wa[@]}")" "${ta[*]}"
  printf '   native median %s s wall, %s s user, %s s system  (wall runs: %s)\n' \
    "$(median "${tb[@]}")" "$(median "${ub[@]}")" "$(median "${sb[@]}")" "${tb[*]}"
  printf '   Wine / native, pair by pair: %s  (median %s)\n' "${r[*]}" "$(median "${r[@]}")"
}

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); pairs per figure: $runs; CPUs: $cpu_sets"
echo "Wine: $($wine --version 2>/dev/null || echo '?') ($wine, persistent wineserver in $prefix)"

for cpus in $cpu_sets; do
  pin=() cpus_label="all CPUs"
  [[ $cpus != all ]] && pin=(taskset -c "$cpus") cpus_label="CPUs $cpus"
  if [[ " $parts " == *" convert "* ]]; then
    for bits in $bits_list; do
      input=${INPUT_DIR:-/work/benchdata}/w$bits.wfm
      [[ -f $input ]] || { input=$work/w$bits.wfm; [[ -f $input ]] || build/native/tools/make-large-wave "$input" 268435456 "$bits" >/dev/null; }
      for format in $formats; do
        for target in $targets; do
          if [[ $target == null ]]; then
            out_native=/dev/null out_windows=NUL remove=
          else
            out_native=$work/out.$format out_windows=$(windows_name "$work/out.$format") remove=$work/out.$format
          fi
          extra=()
          [[ $format != table ]] && extra=(--overwrite)
          # A format that cannot go to the device says so once, natively.
          if [[ $target == null ]] && ! "$native" -q -f "$format" "${extra[@]}" "$input" -o /dev/null >/dev/null 2>"$work/time.txt"; then
            echo "== $bits-bit $format into the null device: refused ($(head -1 "$work/time.txt"))"
            continue
          fi
          [[ $target == file ]] && size=" ($(rm -f "$out_native"; "$native" -q -f "$format" "$input" -o "$out_native" 2>/dev/null; stat -c %s "$out_native") bytes)" || size=
          pairs "$bits-bit $format into $([[ $target == null ]] && echo 'the null device' || echo 'a new file')$size" "$remove" -- \
            "$wine" "$windows" -q -f "$format" "${extra[@]}" "$(windows_name "$input")" -o "$out_windows" -- \
            "$native" -q -f "$format" "${extra[@]}" "$input" -o "$out_native"
        done
      done
    done
  fi
done

# The file layer, unpinned.
pin=() cpus_label="unpinned"
if [[ " $parts " == *" files "* ]]; then
  fill_source=$work/fill.c fill=$work/fill.exe
  cat >"$fill_source" <<'EOF'
/* fill FILE BYTES: writes BYTES zero bytes into FILE (created anew) in
   128 KiB pieces with WriteFile; exits 1 on any failure. */
#include <stdlib.h>
#include <windows.h>
static char piece[128 * 1024];
static DWORD WINAPI Nothing(void* unused) { (void)unused; return 0; }
int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  unsigned long long left = _strtoui64(argv[2], NULL, 10);
  /* fill FILE BYTES THREADS: first starts THREADS threads that end at
     once, and waits for them. */
  for (int n = argc == 4 ? atoi(argv[3]) : 0; n > 0; --n) {
    HANDLE thread = CreateThread(NULL, 0, Nothing, NULL, 0, NULL);
    if (thread == NULL || WaitForSingleObject(thread, INFINITE) != WAIT_OBJECT_0) return 1;
    CloseHandle(thread);
  }
  HANDLE file = CreateFileA(argv[1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return 1;
  while (left > 0) {
    DWORD size = left < sizeof piece ? (DWORD)left : (DWORD)sizeof piece, done = 0;
    if (!WriteFile(file, piece, size, &done, NULL) || done != size) return 1;
    left -= size;
  }
  return CloseHandle(file) ? 0 : 1;
}
EOF
  x86_64-w64-mingw32-gcc -O2 -Wall -Wextra -static -o "$fill" "$fill_source"
  echo "file layer: $fill_bytes bytes in 128 KiB pieces"
  pairs "Wine WriteFile vs dd: into the null device" "" -- \
    "$wine" "$fill" NUL "$fill_bytes" -- \
    dd if=/dev/zero of=/dev/null bs=128K count="$fill_bytes" iflag=count_bytes status=none
  pairs "Wine WriteFile vs dd: into a new file" "$work/fill.bin" -- \
    "$wine" "$fill" "$(windows_name "$work/fill.bin")" "$fill_bytes" -- \
    dd if=/dev/zero of="$work/fill.bin" bs=128K count="$fill_bytes" iflag=count_bytes status=none
  pairs "process start-up: Wine (0 bytes into NUL) vs /bin/true" "" -- \
    "$wine" "$fill" NUL 0 -- /bin/true
  # As many threads as the converter starts here (workers and reader),
  # one after the other: their start under Wine, beside start-up alone.
  threads=$(( $(nproc) < 8 ? $(nproc) + 1 : 9 ))
  pairs "thread start-up: Wine with $threads threads vs without" "" -- \
    "$wine" "$fill" NUL 0 "$threads" -- "$wine" "$fill" NUL 0
fi
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
