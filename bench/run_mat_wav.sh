#!/usr/bin/env bash
# The mat and wav exports of the largest 16-bit input (268435456 sample
# bytes, 134217728 samples), timed as processes against dd writing the same
# number of bytes from /dev/zero into a new file in 128 KiB writes, pair by
# pair: export, dd, dd, export, ... each after a sync and with its output
# removed after it, so that the page cache's state hits both alike. Each
# export also prints the seconds its writer took with the input loaded; the
# process time includes reading the input (256 MiB, from the page cache).
# Then the time each tool needs to load the two columns of a 10-million-row
# input: h5py for mat, soundfile for wav, next to pandas reading the legacy
# table of the same input.
#   bench/run_mat_wav.sh [RUNS] [WORKDIR]
# KORVANE_BENCH_INPUT names an existing largest input to use instead of
# making one. The writers run through tools/export-record; once
# korvane-convert writes these formats, set KORVANE_EXPORT_CLI=1 to time
# korvane-convert -q --format mat|wav instead.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
work=${2:-${TMPDIR:-/tmp}/korvane-bench-matwav}
build=build/native
python=/usr/bin/python3
mkdir -p "$work"

if [[ ! -x $build/tools/export-record || ! -x $build/cli/korvane-convert ]]; then
  cmake --preset native >/dev/null && cmake --build --preset native >/dev/null
fi
input=${KORVANE_BENCH_INPUT:-$work/w16.wfm}
[[ -f $input ]] || $build/tools/make-large-wave "$input" 268435456 16

export_command() {  # FORMAT INPUT OUTPUT: sets EXPORT to the command
  if [[ ${KORVANE_EXPORT_CLI:-0} == 1 ]]; then
    EXPORT=($build/cli/korvane-convert -q --format "$1" "$2" -o "$3")
  else
    EXPORT=($build/tools/export-record "$1" "$2" "$3")
  fi
}
# Times one command; sets SECONDS_TAKEN, PEAK_KB and OUTPUT (its stdout).
timed() {
  OUTPUT=$(/usr/bin/time -o "$work/time.txt" -f '%e %M' "$@" 2>/dev/null)
  read -r SECONDS_TAKEN PEAK_KB < <(tail -1 "$work/time.txt")
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
maximum() { printf '%s\n' "$@" | sort -g | tail -1; }
ratios() {  # pair by pair: $1[i] / $2[i]
  local -n a=$1 b=$2
  for ((i = 0; i < ${#a[@]}; i++)); do
    awk -v x="${a[$i]}" -v y="${b[$i]}" 'BEGIN {printf "%.3f\n", x / y}'
  done | tr '\n' ' '
}

samples=$(($(stat -c %s "$input") - 200))
echo "machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo), load $(cut -d' ' -f1-3 /proc/loadavg); runs per figure: $runs"
echo "input: $input, $samples sample bytes"
for format in mat wav; do
  out=$work/out.$format
  export_command "$format" "$input" "$out"
  "${EXPORT[@]}" >/dev/null
  bytes=$(stat -c %s "$out")
  rm -f "$out"; sync
  exports=() writes=() zeros=() rss=()
  measure() {
    case $1 in
      export)
        timed "${EXPORT[@]}"
        exports+=("$SECONDS_TAKEN"); rss+=("$PEAK_KB")
        writes+=("$(awk '{print $(NF-1)}' <<<"$OUTPUT")") ;;
      dd)
        timed dd if=/dev/zero of="$out" bs=128K count="$bytes" iflag=count_bytes status=none
        zeros+=("$SECONDS_TAKEN") ;;
    esac
    rm -f "$out"; sync
  }
  for ((r = 0; r < runs; r++)); do
    if ((r % 2 == 0)); then measure export; measure dd; else measure dd; measure export; fi
  done
  ratio=($(ratios exports zeros)) writeratio=($(ratios writes zeros))
  echo "== $format: $bytes bytes"
  echo "export process:        median $(median "${exports[@]}") s  (runs: ${exports[*]})"
  echo "  of it the writer:    median $(median "${writes[@]}") s  (runs: ${writes[*]})"
  echo "dd from /dev/zero:     median $(median "${zeros[@]}") s  (runs: ${zeros[*]})"
  echo "process / dd, pair by pair: median $(median "${ratio[@]}")  (pairs: ${ratio[*]})"
  echo "writer / dd, pair by pair:  median $(median "${writeratio[@]}")  (pairs: ${writeratio[*]})"
  echo "peak RSS: $(maximum "${rss[@]}") KB (sample bytes: $((samples / 1024)) KB, + 64 MiB: $((samples / 1024 + 65536)) KB)"
done

# Loading a 10-million-row input in each tool.
rows=$work/rows10m.wfm
$build/tools/make-large-wave "$rows" 20000000 16
for format in mat wav; do
  export_command "$format" "$rows" "$work/rows.$format"
  "${EXPORT[@]}" >/dev/null
done
$build/cli/korvane-convert -q "$rows" -o "$work/rows.csv"
"$python" - "$work" "$runs" <<'EOF'
import statistics, sys, time
work, runs = sys.argv[1], int(sys.argv[2])
try:
    import h5py, pandas, soundfile
except ImportError as missing:
    print("load times skipped: %s" % missing)
    sys.exit(0)

def mat():
    with h5py.File(work + "/rows.mat", "r") as f:
        return f["time"][0, :], f["amplitude"][0, :]

def wav():
    return soundfile.read(work + "/rows.wav", dtype="float32")

def table():
    return pandas.read_csv(work + "/rows.csv", usecols=["time", "Vol."])

for name, load in (("mat, h5py", mat), ("wav, soundfile", wav), ("legacy table, pandas", table)):
    seconds = []
    for _ in range(runs if name != "legacy table, pandas" else min(runs, 3)):
        start = time.perf_counter()
        load()
        seconds.append(time.perf_counter() - start)
    print("load 10M rows, %-22s median %.3f s  (runs: %s)" % (
        name + ":", statistics.median(seconds), " ".join("%.3f" % s for s in seconds)))
EOF
rm -f "$work/rows.mat" "$work/rows.wav" "$work/rows.csv" "$rows" "$work/time.txt"
