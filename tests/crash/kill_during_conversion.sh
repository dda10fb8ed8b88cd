#!/usr/bin/env bash
# Kills korvane-convert with SIGKILL at ten moments of a large conversion,
# into a new legacy table, a new csv file and an existing table, and checks
# what each kill left. The moments are points in the output (when the
# converter has written so many bytes, by its /proc/PID/io), not in time, so
# they fall the same on a busy machine. Checked after each kill:
#  - a new output: no file under its name, or exactly the complete table;
#  - an existing table: its earlier bytes unchanged, followed by nothing, by
#    the start of the new table or by all of it;
#  - nothing else in the output folder.
# The tables are compared with ones converted without a kill, the GenTime
# value (the minute of the conversion) aside.
#   tests/crash/kill_during_conversion.sh KORVANE_CONVERT MAKE_LARGE_WAVE [SAMPLE_BYTES]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/failed-command.sh"
convert=$1
make_wave=$2
sample_bytes=${3:-16777216}
work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-kill.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/reference" "$work/out"
"$make_wave" "$work/in.wfm" "$sample_bytes" 16

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
size() { stat -c %s "$1"; }
without_gen_time() { sed 's/^GenTime,[^,]*,/GenTime,,/'; }

# Whether the bytes of $1 from offset $2 on are the first bytes of the table
# $3 (as many as there are), the GenTime value aside. The labelled rows come
# first, well inside 4096 bytes; the rest is compared in place.
starts_table() {
  local file=$1 skip=$2 table=$3
  local length=$(($(size "$file") - skip))
  ((length <= $(size "$table"))) || return 1
  local head=$((length < 4096 ? length : 4096))
  cmp -s <(tail -c +$((skip + 1)) "$file" | head -c $head | without_gen_time) \
    <(head -c $head "$table" | without_gen_time) || return 1
  cmp -s -i $((skip + head)):$head -n $((length - head)) "$file" "$table"
}

# Watching the converter forks no process, so that the kills follow its
# output closely even on a busy machine: WRITTEN is set to the bytes process
# $1 has written so far (0 once it has ended: the shell reaps it at once, and
# its /proc entry goes with it), and pause waits 2 ms on a pipe nobody writes
# to.
watch_written() {
  WRITTEN=0
  local key value
  {
    while read -r key value; do
      [[ $key == wchar: ]] && WRITTEN=$value && break
    done <"/proc/$1/io"
  } 2>/dev/null || true
}
mkfifo "$work/idle"
exec {idle}<>"$work/idle"
pause() { read -r -t 0.002 -u "$idle" _ || true; }

# Where the folder's file system has no unnamed files, a kill may leave the
# documented hidden temporary file (.out.csv.PID-N.part) behind.
stray_allowed='^$'
if ! python3 -c 'import os, sys; os.close(os.open(sys.argv[1], os.O_TMPFILE | os.O_WRONLY))' \
  "$work/out" 2>/dev/null; then
  echo "$work/out has no unnamed files: hidden .part files may stay"
  stray_allowed='^\.out\.csv\.[0-9]+-[0-9]+\.part$'
fi

declare -A reference
for mode in table csv; do
  reference[$mode]=$work/reference/$mode.csv
  "$convert" -q -f "$mode" "$work/in.wfm" -o "${reference[$mode]}"
done
reference[append]=${reference[table]}
old="ProID,Info,,time,Vol.,"$'\n'"earlier,table,that,must,stay"$'\n'
echo "table $(size "${reference[table]}") bytes, csv $(size "${reference[csv]}") bytes"

# The moments of the kills, as fractions of the table written: from before
# the output is opened to just after the last byte (then the converter is
# naming the file, or has just done so).
fractions=(0 0.05 0.2 0.35 0.5 0.65 0.8 0.9 0.99 1)
for mode in table csv append; do
  out=$work/out/out.csv
  format=(-f table)
  [[ $mode == csv ]] && format=(-f csv)
  absent=0 partial=0 complete=0 killed=0
  for fraction in "${fractions[@]}"; do
    rm -f "$work"/out/* "$work"/out/.[!.]*
    [[ $mode == append ]] && printf '%s' "$old" >"$out"
    target=$(awk -v f="$fraction" -v b="$(size "${reference[$mode]}")" 'BEGIN {printf "%d", f * b}')
    "$convert" -q "${format[@]}" "$work/in.wfm" -o "$out" &
    pid=$!
    deadline=$((SECONDS + 60))
    while ((SECONDS < deadline)) && kill -0 "$pid" 2>/dev/null; do
      watch_written "$pid"
      ((WRITTEN < target)) || break
      pause
    done
    kill -KILL "$pid" 2>/dev/null || true
    status=0
    { wait "$pid" || status=$?; } 2>/dev/null  # no "Killed" notice from the shell
    where="$mode, kill after $target bytes"
    case $status in
      0) ;;
      137) killed=$((killed + 1)) ;;
      *) fail "$where: exit status $status" ;;
    esac
    echo "$where: exit status $status, $(size "$out" 2>/dev/null || echo no) bytes under the name"
    strays=$(cd "$work/out" && ls -A | grep -vx out.csv | grep -Ev "$stray_allowed" || true)
    [[ -z $strays ]] || fail "$where: left behind: $strays"
    if [[ $mode == append ]]; then
      if ! cmp -s -n ${#old} <(printf '%s' "$old") "$out" || (($(size "$out") < ${#old})); then
        fail "$where: the earlier bytes changed"
      elif ! starts_table "$out" ${#old} "${reference[$mode]}"; then
        fail "$where: what follows the earlier bytes is not the start of the table"
      elif (($(size "$out") == ${#old})); then
        absent=$((absent + 1))
      elif (($(size "$out") - ${#old} < $(size "${reference[$mode]}"))); then
        partial=$((partial + 1))
      else
        complete=$((complete + 1))
      fi
    elif [[ ! -e $out ]]; then
      absent=$((absent + 1))
    elif (($(size "$out") != $(size "${reference[$mode]}"))) ||
      ! starts_table "$out" 0 "${reference[$mode]}"; then
      fail "$where: $(size "$out") bytes under the output's name, not the complete table"
    else
      complete=$((complete + 1))
    fi
  done
  if [[ $mode == append ]]; then
    echo "$mode: $killed of ${#fractions[@]} kills hit the running converter; appended: nothing $absent, part of the table $partial, all of it $complete"
  else
    echo "$mode: $killed of ${#fractions[@]} kills hit the running converter; output absent $absent, complete $complete"
  fi
  # Guards the test itself: most kills must land while the converter runs.
  ((killed >= ${#fractions[@]} / 2)) || fail "$mode: too few kills hit the running converter"
done
((failures == 0)) || exit 1
echo "ok"
