#!/usr/bin/env bash
# The real KorvaneConvert.exe under Wine, in a virtual display, driven from
# outside as a user would: files given as on a drop onto its icon (as
# arguments) and onto its window (WM_DROPFILES), every format chosen and
# converted, the outputs checked against the native korvane-convert's and
# each failing input's row against the reason the command line gives; then
# Cancel, closing while converting, the remembered choices and a drop of
# 300 files.
#
#   tests/windows/converter_window_session.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR PROBE_BUILD_DIR SCREENSHOTS [LOCALE]
#
# WINDOWS_BUILD_DIR: the build whose KorvaneConvert.exe runs (x86_64 or
# i686; the loader follows the program). PROBE_BUILD_DIR: an x86_64 build
# with window_probe.exe. SCREENSHOTS: the folder that keeps a screenshot of
# each step (converter-*.png). LOCALE: en_US.UTF-8 (the default) or
# zh_CN.UTF-8, whose texts the window then shows. Ends with
# "N passed, M failed"; exits 1 on any failure. Every wait has a deadline.
set -u

. "$(dirname "$0")/wine_common.sh"
need_arguments 4 "NATIVE_BUILD_DIR WINDOWS_BUILD_DIR PROBE_BUILD_DIR SCREENSHOTS [LOCALE]" "$@"
native_dir=$(realpath "$1")
native="$native_dir/cli/korvane-convert"
program="$(realpath "$2")/converter_window/KorvaneConvert.exe"
probe_exe="$(realpath "$3")/tests/windows/window_probe.exe"
screenshots=$4
locale=${5:-en_US.UTF-8}
loader=$("$root/scripts/wine-loader.sh" "$program")
width=$([ "$loader" = /usr/lib/wine/wine ] && echo i686 || echo x64)
compare_files="/usr/bin/python3 $here/compare_format_files.py"
title="Korvane Convert"
list=1004

wine_work korvane-converter-window
xvfb_pid=
program_pid=
session_cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null; fi
  wine_cleanup
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
}
trap session_cleanup EXIT

if ! locale_generated "$locale"; then
  fail "the $locale locale is not generated"
  wine_finish
  exit
fi
export LANG=$locale LC_ALL=$locale
# The window's own words for each state, in the locale's language.
if [ "${locale%%_*}" = zh ]; then
  state_waiting=等待中 state_converting=正在转换 state_done=完成 state_failed=失败
  state_cancelled=已取消
else
  state_waiting=Waiting state_converting=Converting state_done=Done state_failed=Failed
  state_cancelled=Cancelled
fi

if ! start_display; then
  fail "starting Xvfb"
  wine_finish
  exit
fi
start_wine "$loader"
timeout 60 "$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
# Windows links a CJK face to its interface font, so that Chinese names in
# the list show; a fresh Wine prefix has no such link.
timeout 60 "$loader" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
  /v Tahoma /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1
mkdir -p "$screenshots"
rm -f "$screenshots"/converter-"$width"-*.png
screenshot() { timeout 30 import -window root "$screenshots/converter-$width-$1.png" 2>/dev/null; }

probe() { timeout --kill-after=10 90 /usr/lib/wine/wine64 "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
rows() { probe rows "$title" "$list"; }

# A size in the words of korvane-convert's finished line: "950 bytes",
# "34.4 kB", "1.2 MB", "4.36 GB".
size_text() {  # BYTES
  LC_ALL=C awk -v bytes="$1" 'BEGIN {
    if (bytes < 1000) printf "%d bytes\n", bytes
    else if (bytes < 1e6) printf "%.1f kB\n", bytes / 1e3
    else if (bytes < 1e9) printf "%.1f MB\n", bytes / 1e6
    else printf "%.2f GB\n", bytes / 1e9
  }'
}

# Waits until no row is waiting or converting (an empty list has nothing
# to wait for).
wait_settled() {  # SECONDS
  local deadline=$((SECONDS + $1)) states
  while [ "$SECONDS" -lt "$deadline" ]; do
    states=$(rows | cut -d'|' -f3)
    if ! grep -qE "^($state_waiting|$state_converting)" <<<"$states"; then return 0; fi
    sleep 0.3
  done
  return 1
}

# Waits until the row of NAME shows a percent of PERCENT or more.
wait_converting() {  # NAME PERCENT SECONDS
  local deadline=$((SECONDS + $3)) percent
  while [ "$SECONDS" -lt "$deadline" ]; do
    percent=$(rows | awk -F'|' -v name="$1" -v word="$state_converting" \
      '$1 == name && index($3, word) == 1 { gsub(/[^0-9]/, "", $3); print $3 }')
    if [ -n "$percent" ] && [ "$percent" -ge "$2" ]; then return 0; fi
    sleep 0.2
  done
  return 1
}

start_program() {  # ARGUMENTS...
  "$loader" "$program" "$@" >>"$work/program.log" 2>&1 &
  program_pid=$!
  probe wait "$title" 60 >/dev/null
}

wait_program_ended() {  # SECONDS
  local deadline=$((SECONDS + $1))
  while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$program_pid" 2>/dev/null || { program_pid=; return 0; }
    sleep 0.2
  done
  return 1
}

# --- the inputs ---------------------------------------------------------------
# A folder named in the locale's other scripts, its waveform files in any
# letter case, a file too short for the header, one whose zero time step
# gives no sample rate (sr and wav refuse it), a file that is no waveform
# and a subfolder (neither is listed), and a file deeper than 260
# characters, dropped on its own.
folder="$work/测量 Измерения"
mkdir -p "$folder/sub"
cp "$root/samples/demo.wfm" "$folder/demo.wfm"
cp "$root/samples/demo.wfm" "$folder/波形 一.wfm"
cp "$root/samples/demo.wfm" "$folder/UPPER.WFM"
cp "$root/samples/demo.wfm" "$folder/sub/inside.wfm"
head -c 120 "$root/samples/demo.wfm" >"$folder/short.wfm"
cp "$root/samples/demo.wfm" "$folder/zero-step.wfm"
printf '\0\0\0\0\0\0\0\0' | dd of="$folder/zero-step.wfm" bs=1 seek=104 conv=notrunc status=none
echo "not a waveform" >"$folder/notes.txt"
deep="$work/$(printf 'a%.0s' $(seq 100))/$(printf 'b%.0s' $(seq 100))/$(printf 'c%.0s' $(seq 80))"
mkdir -p "$deep"
cp "$root/samples/demo.wfm" "$deep/long.wfm"
inputs=(demo.wfm short.wfm UPPER.WFM zero-step.wfm "波形 一.wfm")

if start_program "$(windows_path "$folder/demo.wfm")"; then
  pass "$width: KorvaneConvert.exe shows its window"
else
  fail "$width: KorvaneConvert.exe shows its window"
  wine_finish
  exit
fi
screenshot 1-started
if [ "$(rows)" = "demo.wfm|$(windows_path "$folder")|$state_waiting|" ]; then
  pass "$width: a file given as an argument, as on a drop onto the icon, is listed waiting"
else
  fail "$width: the argument's row: '$(rows)'"
fi

# Dropping the folder (demo.wfm again among its files: listed once), the
# deep file and a name that does not exist.
drop_all() {
  probe drop "$title" "$(windows_path "$folder")" "$(windows_path "$deep/long.wfm")" \
    "$(windows_path "$folder/missing.wfm")"
}
drop_all
expected_names="demo.wfm short.wfm UPPER.WFM zero-step.wfm 波形 一.wfm long.wfm missing.wfm"
names=
for _ in $(seq 50); do
  names=$(rows | cut -d'|' -f1 | tr '\n' ' ' | sed 's/ $//')
  [ "$names" = "$expected_names" ] && break
  sleep 0.2
done
if [ "$names" = "$expected_names" ]; then
  pass "$width: a dropped folder adds its waveform files in name order, each file once"
else
  fail "$width: dropped rows: '$names' (expected '$expected_names')"
fi
screenshot 2-dropped

# --- every format, against the command line ------------------------------------
# The window's row of each input against native korvane-convert's outcome
# of the same inputs: "done" and the output's name where it wrote one, the
# very reason of its error line where it failed.
formats=(table csv xlsx npz mat sr wav)
extension() { case $1 in table) echo csv ;; *) echo "$1" ;; esac; }
for index in "${!formats[@]}"; do
  format=${formats[$index]}
  ext=$(extension "$format")
  [ "$index" -gt 0 ] && drop_all  # the rows wait again
  probe choose "$title" 1006 "$index"
  probe click "$title" 1025
  if ! wait_settled 300; then
    fail "$width $format: every row settles within 5 minutes"
    continue
  fi
  screenshot "3-$format"
  reference="$work/native-$format"
  mkdir -p "$reference"
  (cd "$folder" && "$native" -q -f "$format" "${inputs[@]}" "$deep/long.wfm" missing.wfm \
    -d "$reference") 2>"$work/native.err"
  expected=
  for input in "${inputs[@]}" long.wfm missing.wfm; do
    output="${input%.*}.$ext"
    reason=$(sed -n "s/^korvane-convert: \(.*\/\)\?$(sed 's/[.[\*^$/]/\\&/g' <<<"$input"): //p" \
      "$work/native.err")
    if [ -n "$reason" ]; then
      expected+="$input|$state_failed|$reason"$'\n'
    elif [ -e "$reference/$output" ]; then
      expected+="$input|$state_done|$output"$'\n'
    else
      expected+="$input|(no output and no reason natively)"$'\n'
    fi
  done
  got=$(rows | awk -F'|' '{ result = $4; if ($3 != "'"$state_failed"'") sub(/:.*/, "", result);
                            print $1 "|" $3 "|" result }')
  if [ "$got" = "${expected%$'\n'}" ]; then
    pass "$width $format: each row is done or failed as natively, with the command line's reason"
  else
    fail "$width $format: rows differ from the command line's outcomes"
    diff <(echo "$got") <(printf '%s' "$expected") | head -n 20
  fi
  same=1
  sizes=1
  for input in "${inputs[@]}" long.wfm; do
    output="${input%.*}.$ext"
    [ -e "$reference/$output" ] || continue
    produced="$folder/$output"
    [ "$input" = long.wfm ] && produced="$deep/$output"
    if [ "$format" = table ]; then
      cmp -s <(sed 's/^GenTime,[^,]*,/GenTime,,/' "$produced") \
        <(sed 's/^GenTime,[^,]*,/GenTime,,/' "$reference/$output") || { same=; echo "  $output differs"; }
    elif ! problem=$($compare_files "$format" "$reference/$output" "$produced" 2>&1); then
      same=
      echo "  $output: $problem"
    fi
    shown=$(rows | awk -F'|' -v name="$input" '$1 == name { print $4 }')
    size=$(size_text "$(stat -c %s "$produced")")
    # After ", " in English and "，" in Chinese.
    case $shown in
      *[!0-9.]"$size") ;;
      *)
        sizes=
        echo "  $input: the row says '$shown', the file has $size"
        ;;
    esac
  done
  if [ -n "$sizes" ]; then
    pass "$width $format: each done row gives the size of the file it wrote"
  else
    fail "$width $format: a done row gives another size than its file's"
  fi
  if [ -n "$same" ]; then
    pass "$width $format: every output is the native korvane-convert's (the conversion time aside)"
  else
    fail "$width $format: outputs differ from the native korvane-convert's"
  fi
  if [ "$format" = csv ]; then
    # Nothing selected: the first done row's output, in Explorer's window
    # of its folder.
    probe click "$title" 1024
    if probe wait "$(basename "$folder")" 60 >/dev/null; then
      screenshot "3-csv-open-folder"
      pass "$width: Open folder shows the output's folder in Explorer"
      probe close "$(basename "$folder")"
      probe gone "$(basename "$folder")" 30 >/dev/null
    else
      fail "$width: Open folder shows the output's folder in Explorer"
    fi
  fi
  rm -rf "$reference"
  for input in "${inputs[@]}"; do rm -f "$folder/${input%.*}.$ext"; done
  rm -f "$deep/long.$ext"
done

# --- a window of samples ------------------------------------------------------------
# Samples 100 up to 200 of demo.wfm as csv, against the command line's
# --start 100 --stop 200; then a bound that is neither an index nor a time,
# which fails the row before anything is written.
windowed="$work/windowed"
mkdir -p "$windowed"
cp "$root/samples/demo.wfm" "$windowed/demo.wfm"
(cd "$windowed" && "$native" -q -f csv --start 100 --stop 200 demo.wfm -o native.csv)
probe click "$title" 1002  # Clear list
probe drop "$title" "$(windows_path "$windowed/demo.wfm")"
probe choose "$title" 1006 1
probe settext "$title" 1019 100
probe settext "$title" 1021 200
probe click "$title" 1025
if wait_settled 120 && [ "$(rows | cut -d'|' -f3)" = "$state_done" ] &&
    cmp -s "$windowed/native.csv" "$windowed/demo.csv"; then
  pass "$width: a window of samples converts as korvane-convert --start 100 --stop 200 does"
else
  fail "$width: the window's row '$(rows)'"
fi
screenshot 3-window
rm -f "$windowed/demo.csv"
probe click "$title" 1002
probe drop "$title" "$(windows_path "$windowed/demo.wfm")"
probe settext "$title" 1021 2x
probe click "$title" 1025
if wait_settled 60 && [ "$(rows | cut -d'|' -f3)" = "$state_failed" ] &&
    [[ "$(rows | cut -d'|' -f4)" == *"'2x'"* || "$(rows | cut -d'|' -f4)" == *"“2x”"* ]] &&
    [ ! -e "$windowed/demo.csv" ]; then
  pass "$width: a bound that is neither an index nor a time fails the row, converting nothing"
else
  fail "$width: the bad bound's row '$(rows)'"
fi
screenshot 3-window-bad-bound
probe settext "$title" 1019 ""
probe settext "$title" 1021 ""

# --- Cancel, and closing while converting ----------------------------------------
# A capture large enough to catch mid-way (the workbook takes seconds),
# converted over an existing file with "Replace existing files" ticked:
# cancelled, the old file stays and no temporary file is left beside it.
big="$work/big"
mkdir -p "$big"
"$native_dir/tools/make-large-wave" "$big/big.wfm" $((2 * 64000000)) 16 >/dev/null
echo "the file before" >"$big/big.xlsx"
probe click "$title" 1002  # Clear list
probe drop "$title" "$(windows_path "$big/big.wfm")"
probe choose "$title" 1006 2
probe click "$title" 1013  # Replace existing files
probe click "$title" 1025
if wait_converting big.wfm 10 120; then
  screenshot 4-converting
  probe click "$title" 1026
  if wait_settled 60 && [ "$(rows | cut -d'|' -f3)" = "$state_cancelled" ] &&
      [ "$(cat "$big/big.xlsx")" = "the file before" ] &&
      [ "$(ls "$big" | tr '\n' ' ')" = "big.wfm big.xlsx " ]; then
    pass "$width: Cancel stops the running file and leaves its output as it was"
  else
    fail "$width: Cancel: row '$(rows)', files $(ls "$big" | tr '\n' ' ')"
  fi
  screenshot 5-cancelled
else
  fail "$width: the large file shows its percent while it converts"
fi

probe drop "$title" "$(windows_path "$big/big.wfm")"  # waits again
probe click "$title" 1025
if wait_converting big.wfm 10 120; then
  probe close "$title"
  if probe wait "owned:$title" 30 >/dev/null; then
    screenshot 6-close-question
    probe click "owned:$title" 7  # No
    if probe gone "owned:$title" 10 >/dev/null && wait_converting big.wfm 10 5; then
      pass "$width: closing while converting asks first, and No goes on converting"
    else
      fail "$width: No to the close question goes on converting"
    fi
    probe close "$title"
    probe wait "owned:$title" 30 >/dev/null
    probe click "owned:$title" 6  # Yes
    if wait_program_ended 60 && [ "$(cat "$big/big.xlsx")" = "the file before" ] &&
        [ "$(ls "$big" | tr '\n' ' ')" = "big.wfm big.xlsx " ]; then
      pass "$width: Yes stops the conversion, leaves its output as it was, and ends the program"
    else
      fail "$width: Yes to the close question: files $(ls "$big" | tr '\n' ' ')"
    fi
  else
    fail "$width: closing while converting asks first"
  fi
else
  fail "$width: the large file converts again"
fi
rm -rf "$big"
if [ -n "$program_pid" ]; then
  kill "$program_pid" 2>/dev/null
  wait_program_ended 30
fi

# --- the choices are remembered ---------------------------------------------------
start_program
settings=$(timeout 60 "$loader" reg query 'HKCU\Software\Korvane\KorvaneConvert\Settings' 2>/dev/null |
  tr -d '\r')
if probe texts "$title" | grep -qx 'ComboBox|1006|xlsx' &&
    grep -qE 'Format +REG_SZ +xlsx$' <<<"$settings" && grep -qE 'Overwrite +REG_DWORD +0x1$' <<<"$settings"; then
  pass "$width: the format and the other choices are remembered under HKCU\\Software\\Korvane"
else
  fail "$width: remembered choices: $(probe texts "$title" | grep '^ComboBox'); $settings"
fi

# --- Add files..., through the system's open dialog -------------------------------
# Two names, typed as the dialog takes several.
probe click "$title" 1001
if probe wait "owned:$title" 30 >/dev/null; then
  screenshot 9-add-files
  probe settext "owned:$title" 1152 \
    "\"$(windows_path "$folder/波形 一.wfm")\" \"$(windows_path "$folder/UPPER.WFM")\""
  probe click "owned:$title" 1
  if probe gone "owned:$title" 30 >/dev/null &&
      [ "$(rows | cut -d'|' -f1,3 | tr '\n' ' ')" = "波形 一.wfm|$state_waiting UPPER.WFM|$state_waiting " ]; then
    pass "$width: Add files... lists the files chosen in the open dialog"
  else
    fail "$width: Add files...: rows '$(rows | tr '\n' ' ')'"
  fi
else
  fail "$width: Add files... opens the open dialog"
fi
probe click "owned:$title" 2  # the dialog's Cancel, should it still be there
probe click "$title" 1002  # Clear list

# --- a drop of 300 files ------------------------------------------------------------
many="$work/many"
mkdir -p "$many"
for i in $(seq -w 300); do cp "$root/samples/demo.wfm" "$many/capture-$i.wfm"; done
probe drop "$title" "$(windows_path "$many")"
count=0
for _ in $(seq 100); do
  count=$(rows | grep -c "|$state_waiting|")
  [ "$count" -eq 300 ] && break
  sleep 0.2
done
if [ "$count" -eq 300 ]; then
  pass "$width: a dropped folder of 300 files lists 300 waiting rows"
else
  fail "$width: a dropped folder of 300 files lists $count waiting rows"
fi
probe choose "$title" 1006 1  # csv
started=${EPOCHREALTIME/./}
probe click "$title" 1025
# While they convert, the window answers at once (the probe's messages
# give up after 5 s on a window that does not).
answered=1
for _ in 1 2 3 4 5; do
  probe title "$title" >/dev/null || answered=
  sleep 0.5
done
screenshot 7-many
if wait_settled 900 && [ "$(rows | grep -c "|$state_done|capture-")" -eq 300 ] && [ -n "$answered" ]; then
  pass "$width: 300 files convert, each done, and the window answers meanwhile ($(seconds_since "$started") s)"
else
  fail "$width: 300 files: $(rows | grep -c "|$state_done|") done, window answered: ${answered:-no}"
fi
screenshot 8-many-done
probe close "$title"
if wait_program_ended 60; then
  pass "$width: closing the window with nothing converting ends the program"
else
  fail "$width: closing the window with nothing converting ends the program"
fi

wine_finish
