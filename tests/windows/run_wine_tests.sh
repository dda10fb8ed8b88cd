#!/usr/bin/env bash
# Tests of the Windows program under Wine, in a real (virtual) X display.
#
#   tests/windows/run_wine_tests.sh BUILD_DIR [RELEASE_BUILD_DIR [NATIVE_BUILD_DIR]]
#
# BUILD_DIR: a configured x86_64 build (the windows-x64 preset); its test
# programs and Korvane.exe are built first. RELEASE_BUILD_DIR: the i686
# release build, whose Korvane.exe gets the file checks as well, and then
# converts the demo as a user would, under Wine's 32-bit loader; its table
# is checked against the native korvane-convert's of NATIVE_BUILD_DIR (a
# built native preset), or without it against the x86_64 korvane-convert's.
#
# Starts Xvfb on a free display and a fresh Wine prefix under the
# zh_CN.UTF-8 locale (which must have been generated), runs the in-process
# dialog tests, the file checks of the built executables and a session with
# the real Korvane.exe driven by X input as a user would (the About box, and
# conversions through the real file dialogs, checked against
# korvane-convert), and keeps a screenshot of each step in
# BUILD_DIR/screenshots. With NATIVE_BUILD_DIR, the converter window
# KorvaneConvert.exe of each build then gets its own session
# (converter_window_session.sh: the x86_64 one in English, the i686 one in
# Chinese). Ends with "N passed, M failed"; exits 1 on any
# failure. Every step has a time limit, and everything the runner starts is
# stopped on the way out.
set -u

# The tally (pass, fail), $here and start_display.
. "$(dirname "$0")/wine_common.sh"
need_arguments 1 "BUILD_DIR [RELEASE_BUILD_DIR [NATIVE_BUILD_DIR]]" "$@"
build_dir=$(realpath "$1")
release_dir=${2:+$(realpath "$2")}
native_dir=${3:+$(realpath "$3")}

wine=/usr/lib/wine/wine64
work=$(mktemp -d /tmp/korvane-wine.XXXXXX)
screenshots="$build_dir/screenshots"
xvfb_pid=
korvane_pid=

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit $?
}

cleanup() {
  if [ -n "$korvane_pid" ]; then kill "$korvane_pid" 2>/dev/null; fi
  # Every Windows process of the prefix, the ones the program started too.
  if [ -d "$work/prefix" ]; then WINEPREFIX="$work/prefix" timeout 30 "$wineserver" -k 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Runs a command with a time limit: SECONDS COMMAND...; 124 when it ran out.
limited() {
  local seconds=$1
  shift
  timeout --kill-after=10 "$seconds" "$@"
}

# Adds the counts of a line "N passed, M failed" from a sub-check's output.
add_counts() {
  local line
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$1" | tail -n 1)
  if [ -z "$line" ]; then
    fail "$2 (no result line)"
    return
  fi
  passed=$((passed + $(echo "$line" | cut -d' ' -f1)))
  failed=$((failed + $(echo "$line" | cut -d' ' -f3)))
}

# --- build -----------------------------------------------------------------
if ! cmake --build "$build_dir" -j 2 \
    --target Korvane KorvaneConvert korvane_windows_tests korvane_converter_window_tests \
      window_probe korvane-convert \
    >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log"
  fail "building the Windows programs in $build_dir"
  finish
fi
if [ -n "$release_dir" ] && ! cmake --build "$release_dir" -j 2 --target Korvane KorvaneConvert korvane-convert \
    >"$work/build-release.log" 2>&1; then
  tail -n 40 "$work/build-release.log"
  fail "building the Windows programs in $release_dir"
  finish
fi
korvane="$build_dir/app/Korvane.exe"
dialog_tests="$build_dir/tests/windows/dialog-tests/Korvane.exe"
probe_exe="$build_dir/tests/windows/window_probe.exe"
converter_window_tests="$build_dir/tests/windows/korvane_converter_window_tests.exe"
converter="$build_dir/cli/korvane-convert.exe"

# --- checks of the built files (no Wine needed) ----------------------------
python3 "$here/check_exe.py" x86_64 "$korvane" | tee "$work/check-x64.log"
add_counts "$work/check-x64.log" "x86_64 file checks"
if [ -n "$release_dir" ]; then
  python3 "$here/check_exe.py" i686 "$release_dir/app/Korvane.exe" | tee "$work/check-i686.log"
  add_counts "$work/check-i686.log" "i686 file checks"
fi

version=$(sed -n 's/^#define KORVANE_VERSION_TEXT "\(.*\)"$/\1/p' "$build_dir/app/resources/korvane_version.h")
python3 "$here/check_converter_exe.py" x86_64 "$build_dir/converter_window/KorvaneConvert.exe" \
  "$version" | tee "$work/check-converter-x64.log"
add_counts "$work/check-converter-x64.log" "x86_64 KorvaneConvert.exe file checks"
if [ -n "$release_dir" ]; then
  python3 "$here/check_converter_exe.py" i686 "$release_dir/converter_window/KorvaneConvert.exe" \
    "$version" | tee "$work/check-converter-i686.log"
  add_counts "$work/check-converter-i686.log" "i686 KorvaneConvert.exe file checks"
fi

# --- display, locale and Wine prefix ---------------------------------------
if ! locale -a 2>/dev/null | grep -qiE '^zh_CN\.utf-?8$'; then
  fail "the zh_CN.UTF-8 locale is not generated (Chinese texts would show as ??)"
  finish
fi
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer on a fresh prefix

if ! start_display; then
  fail "starting Xvfb"
  finish
fi

if ! limited 300 "$wine" wineboot -i >"$work/wineboot.log" 2>&1 ||
    ! limited 120 "$wineserver" -w; then
  tail -n 20 "$work/wineboot.log"
  fail "making a Wine prefix (wineboot failed or took over 5 minutes)"
  finish
fi
# Wine draws the window frames itself: there is no window manager.
limited 60 "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
limited 60 "$wineserver" -w

mkdir -p "$screenshots"
rm -f "$screenshots"/*.png
screenshot() { limited 30 import -window root "$screenshots/$1.png" 2>/dev/null || fail "screenshot $1"; }
# Whether pictures $1 and $2 differ in a few pixels at most (a blinking
# caret), and whether picture $1 is all black.
few_pixels_differ() {
  compare -metric AE "$1" "$2" null: 2>&1 | awk '$1 ~ /^[0-9.e+]+$/ && $1 <= 64 {ok = 1} END {exit !ok}'
}
all_black() { [ "$(convert "$1" -format '%[fx:maxima]' info: 2>/dev/null)" = 0 ]; }

# Looks at the screen until it has settled, then takes screenshot NAME.
# Wine draws a window in steps, a window shown but not yet drawn leaves the
# screen black (there is no desktop), and one that has closed stays on the
# screen until the window below repaints. Settled: two looks longer apart
# than the progress bar's refresh (half a second) differ in a few pixels at
# most, the screen is not all black, and, given PREVIOUS (a screenshot taken
# before), it has changed from that. After 20 s the screenshot is taken as
# the screen then is; one still black fails.
screenshot_settled() {  # NAME [PREVIOUS]
  local look="$work/screen-look.ppm" last="$work/screen-last.ppm"
  local deadline=$((SECONDS + 20)) changed=yes
  [ -n "${2-}" ] && changed=
  limited 30 import -window root "$last" 2>/dev/null
  while [ "$SECONDS" -lt "$deadline" ]; do
    if [ -z "$changed" ] && ! few_pixels_differ "$last" "$screenshots/$2.png"; then
      changed=yes
    fi
    sleep 0.6
    limited 30 import -window root "$look" 2>/dev/null || break
    if [ -n "$changed" ] && few_pixels_differ "$last" "$look" && ! all_black "$look"; then
      break
    fi
    mv "$look" "$last"
  done
  screenshot "$1"
  if all_black "$screenshots/$1.png"; then fail "screenshot $1: the screen stayed black for 20 s"; fi
}

# --- the dialogs and the converter window in-process --------------------------
# Adds a GoogleTest program's tally: NAME EXE.
run_gtest() {
  local log="$work/$1.log" status gtest_passed gtest_failed
  limited 900 "$wine" "$2" 2>&1 | tr -d '\r' | tee "$log"
  status=${PIPESTATUS[0]}
  gtest_passed=$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\.$/\1/p' "$log")
  gtest_failed=$(sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below:$/\1/p' "$log")
  if [ "$status" -eq 124 ]; then
    fail "$1 (stopped after 15 minutes)"
  elif [ -z "$gtest_passed" ]; then
    fail "$1 (ended without a summary, exit status $status)"
  else
    passed=$((passed + gtest_passed))
    failed=$((failed + ${gtest_failed:-0}))
  fi
}
run_gtest "in-process dialog tests" "$dialog_tests"
run_gtest "in-process converter window tests" "$converter_window_tests"

# --- the real program, driven by X input ------------------------------------
# A probe waits 30 s at most by itself; the limit guards against a hung Wine.
probe() { limited 90 "$wine" "$probe_exe" "$@" 2>/dev/null; }
probe_lines() { probe "$@" | tr -d '\r'; }
# Without a window manager Wine may take a click as activation only, and
# keys only reach a window that was clicked: move, pause, click, pause.
click_at() {
  xdotool mousemove "$1" "$2"
  sleep 0.3
  xdotool mousedown 1
  sleep 0.1
  xdotool mouseup 1
  sleep 0.3
}
press() {
  xdotool keydown "$1"
  sleep 0.1
  xdotool keyup "$1"
  sleep 0.3
}

# The Windows form of a path of this machine: drive Z: is the root in every
# Wine prefix.
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

# Runs COMMAND... until it succeeds, for SECONDS at most: false when it never
# did.
wait_for() {  # SECONDS COMMAND...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

# Whether an edit box of WINDOW (control ID, or any with '') holds TEXT.
edit_shows() {  # WINDOW ID TEXT
  probe_lines texts "$1" | grep "^Edit|$2" | cut -d'|' -f3- | grep -qxF "$3"
}

# The caption of the window that the main dialog owns (a file dialog or the
# result box); empty when there is none.
owned_title() { probe_lines title owned:Korvane; }

# Waits until owned_title is TITLE (or until it is not, with "not" first).
wait_owned_title() {  # [not] TITLE SECONDS
  local negate=
  if [ "$1" = not ]; then negate=1; shift; fi
  local deadline=$((SECONDS + $2))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if [ "$(owned_title)" = "$1" ]; then
      [ -z "$negate" ] && return 0
    else
      [ -n "$negate" ] && return 0
    fi
    sleep 0.2
  done
  return 1
}

# Clicks control ID of the main dialog until the window it opens shows.
# Clicks again when nothing came: the first click after a modal window has
# closed may only activate the dialog.
open_owned_window() {  # ID
  local x y
  read -r x y < <(probe_lines center Korvane "$1") || return 1
  for _ in 1 2 3; do
    click_at "$x" "$y"
    probe wait owned:Korvane 5 >/dev/null && return 0
  done
  return 1
}

# Types a full path into the file name box of the file dialog on screen
# (what the box held is selected first, so the path replaces it), checks it
# arrived, takes a screenshot and confirms with Enter. True once the dialog
# has closed.
choose_in_file_dialog() {  # PATH SCREENSHOT
  local x y title typed=
  title=$(owned_title)
  read -r x y < <(probe_lines center owned:Korvane Edit) || return 1
  for _ in 1 2 3; do
    click_at "$x" "$y"
    press End
    xdotool key --delay 100 shift+Home
    sleep 0.3
    xdotool type --delay 60 "$1"
    if wait_for 5 edit_shows owned:Korvane '' "$1"; then
      typed=1
      break
    fi
  done
  [ -n "$typed" ] || return 1
  screenshot "$2"
  press Return
  wait_owned_title not "$title" 10
}

# One conversion as a user makes it: "..." and the input path in the real
# open-file dialog, "保存" and the output name in the save dialog, then the
# result box, read and dismissed. Screenshots NAME-1... of each step. Sets
# result_text (the box's text) and result_bar (the bar while it showed:
# "position low high"); false, with a failed check, when a step did not work.
result_text=
result_bar=
convert_as_a_user() {  # NAME INPUT OUTPUT (Windows paths)
  local name=$1 x y
  result_text=
  result_bar=
  if ! open_owned_window 1001; then
    fail "$name: \"...\" opens the open-file dialog"
    return 1
  fi
  screenshot "$name-1-open-dialog"
  if ! choose_in_file_dialog "$2" "$name-2-input-typed"; then
    fail "$name: the open-file dialog takes the typed path $2 and closes"
    return 1
  fi
  screenshot_settled "$name-3-input-chosen" "$name-2-input-typed"
  if probe_lines texts Korvane | grep -qxF "Edit|1000|$2"; then
    pass "$name: the path box shows the chosen input"
  else
    fail "$name: the path box shows the chosen input"
  fi

  if ! open_owned_window 1; then
    fail "$name: 保存 opens the save dialog"
    return 1
  fi
  screenshot "$name-4-save-dialog"
  if ! choose_in_file_dialog "$3" "$name-5-output-typed"; then
    fail "$name: the save dialog takes the typed name $3 and closes"
    return 1
  fi
  if ! wait_owned_title Korvane 60; then
    fail "$name: a result box captioned Korvane appears within a minute"
    return 1
  fi
  screenshot_settled "$name-6-result" "$name-5-output-typed"
  result_text=$(probe_lines texts owned:Korvane | sed -n 's/^Static|65535|//p')
  # The timer refreshes the bar every half second: read until two readings
  # a refresh apart agree.
  local bar=
  result_bar=$(probe_lines progress Korvane 1002)
  for _ in $(seq 20); do
    sleep 0.6
    bar=$(probe_lines progress Korvane 1002)
    [ "$bar" = "$result_bar" ] && break
    result_bar=$bar
  done
  if probe enabled Korvane; then
    fail "$name: the dialog takes no input while the result is shown"
  else
    pass "$name: the dialog takes no input while the result is shown"
  fi

  read -r x y < <(probe_lines center owned:Korvane 1)
  for _ in 1 2 3; do
    click_at "$x" "$y"
    wait_owned_title '' 3 && break
  done
  local enabled=
  for _ in $(seq 20); do
    if probe enabled Korvane; then enabled=1; break; fi
    sleep 0.2
  done
  screenshot_settled "$name-7-dismissed" "$name-6-result"
  if [ -z "$(owned_title)" ] && [ -n "$enabled" ]; then
    pass "$name: 确定 closes the result box and the dialog takes input again"
  else
    fail "$name: 确定 closes the result box and the dialog takes input again"
  fi
}

# A table without the value of its conversion time.
without_gen_time() { sed 's/^GenTime,[^,]*,/GenTime,,/' "$1"; }

"$wine" "$korvane" >"$work/korvane.log" 2>&1 &
korvane_pid=$!
if probe wait Korvane >/dev/null; then
  pass "Korvane.exe shows its main dialog"
  screenshot_settled main-dialog
  read -r edit_x edit_y < <(probe_lines center Korvane 1000)
  click_at "$edit_x" "$edit_y"
  click_at "$edit_x" "$edit_y"
  xdotool type --delay 100 'abc'
  wait_for 5 edit_shows Korvane 1000 abc
  press Return
  # Nothing was browsed: Enter (the Save command) opens no save dialog.
  if edit_shows Korvane 1000 abc && probe wait Korvane 1 >/dev/null &&
      ! probe wait owned:Korvane 2 >/dev/null; then
    pass "typed keys reach the path box, and Enter leaves the dialog open and saves nothing"
  else
    fail "typed keys reach the path box, and Enter leaves the dialog open and saves nothing"
  fi

  # The system menu from the keyboard; its last item is ours. (Its mnemonic
  # would not do: Wine puts an About Wine item with the same one above it.)
  xdotool key --delay 200 alt+space
  screenshot_settled system-menu main-dialog
  press Up
  press Return
  if probe wait '关于 Korvane' >/dev/null; then
    pass "the system menu's About item opens the About box"
    screenshot_settled about-box system-menu
    read -r ok_x ok_y < <(probe_lines center '关于 Korvane' 1)
    for _ in 1 2 3; do
      click_at "$ok_x" "$ok_y"
      probe gone '关于 Korvane' 3 >/dev/null && break
    done
    if probe gone '关于 Korvane' 1 >/dev/null && probe wait Korvane 1 >/dev/null; then
      pass "确定 closes the About box and only it"
    else
      fail "确定 closes the About box and only it"
    fi
  else
    fail "the system menu's About item opens the About box"
  fi

  # Converting the shipped demo waveform, checked against the command-line
  # converter's table of the same file. The folder name holds a dot, so the
  # output name's extension is found in the folder and ".csv" is appended.
  e2e="$work/e2e"
  mkdir -p "$e2e"
  cp "$here/../../samples/demo.wfm" "$e2e/demo.wfm"
  if convert_as_a_user convert "$(windows_path "$e2e/demo.wfm")" "$(windows_path "$e2e/table")"; then
    if [ "$result_text" = OK ] && [ "$result_bar" = "100 0 100" ]; then
      pass "convert: the result box says OK, and the bar stands at 100"
    else
      fail "convert: the result box says OK, and the bar stands at 100 (got '$result_text', bar '$result_bar')"
    fi
    limited 120 "$wine" "$converter" "$(windows_path "$e2e/demo.wfm")" \
      -o "$(windows_path "$e2e/cli.csv")" -q >"$work/converter.log" 2>&1
    if [ -s "$e2e/table.csv" ] && [ -s "$e2e/cli.csv" ] &&
        cmp -s <(without_gen_time "$e2e/table.csv") <(without_gen_time "$e2e/cli.csv"); then
      pass "convert: table.csv is korvane-convert's table of the same file (the GenTime value aside)"
    else
      ls -l "$e2e" >&2
      fail "convert: table.csv is korvane-convert's table of the same file (the GenTime value aside)"
    fi
  fi

  # A name that does not exist: the open-file dialog takes it, the job does
  # not. Saved over the table just written: the save dialog asks nothing, and
  # the failed job leaves that file as it was.
  cp "$e2e/table.csv" "$e2e/table-before.csv" 2>/dev/null
  if convert_as_a_user missing "$(windows_path "$e2e/no-such.wfm")" \
      "$(windows_path "$e2e/table.csv")"; then
    if [ "$result_text" = Error ] && [ "$result_bar" = "5 0 100" ]; then
      pass "missing: the result box says Error, and the bar stands at 5"
    else
      fail "missing: the result box says Error, and the bar stands at 5 (got '$result_text', bar '$result_bar')"
    fi
    if cmp -s "$e2e/table.csv" "$e2e/table-before.csv" && [ ! -e "$e2e/table.csv.csv" ]; then
      pass "missing: the chosen table.csv is left as it was"
    else
      fail "missing: the chosen table.csv is left as it was"
    fi
  fi

  click_at "$edit_x" "$edit_y"
  click_at "$edit_x" "$edit_y"
  press Escape
  for _ in $(seq 100); do
    kill -0 "$korvane_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$korvane_pid" 2>/dev/null; then
    fail "Esc closes the dialog and ends the program"
  else
    pass "Esc closes the dialog and ends the program"
    korvane_pid=
  fi
else
  fail "Korvane.exe shows its main dialog; it said: $(tr -d '\r' <"$work/korvane.log" | tail -n 20)"
fi

# --- the 32-bit release, converting as a user --------------------------------
# The shipped build, under Wine's 32-bit loader (and qemu-i386 where the
# kernel refuses i386 programs), in the same prefix and display.
if [ -n "$release_dir" ]; then
  if [ -n "$korvane_pid" ]; then
    kill "$korvane_pid" 2>/dev/null
    wait "$korvane_pid" 2>/dev/null
    korvane_pid=
  fi
  e2e="$work/e2e-i686"
  mkdir -p "$e2e"
  cp "$here/../../samples/demo.wfm" "$e2e/demo.wfm"
  if [ -n "$native_dir" ]; then
    "$native_dir/cli/korvane-convert" "$e2e/demo.wfm" -o "$e2e/reference.csv" -q
    reference="the native korvane-convert's table"
  else
    limited 120 "$wine" "$converter" "$(windows_path "$e2e/demo.wfm")" \
      -o "$(windows_path "$e2e/reference.csv")" -q >/dev/null 2>&1
    reference="the x86_64 korvane-convert's table"
  fi
  /usr/lib/wine/wine "$release_dir/app/Korvane.exe" >"$work/korvane-i686.log" 2>&1 &
  korvane_pid=$!
  shown=
  for _ in 1 2 3 4; do
    if probe wait Korvane >/dev/null; then shown=1; break; fi
  done
  if [ -n "$shown" ]; then
    pass "the i686 Korvane.exe shows its main dialog"
    screenshot_settled i686-main-dialog
    if convert_as_a_user i686-convert "$(windows_path "$e2e/demo.wfm")" \
        "$(windows_path "$e2e/table")"; then
      if [ "$result_text" = OK ] && [ "$result_bar" = "100 0 100" ]; then
        pass "i686-convert: the result box says OK, and the bar stands at 100"
      else
        fail "i686-convert: the result box says OK, and the bar stands at 100 (got '$result_text', bar '$result_bar')"
      fi
      if [ -s "$e2e/table.csv" ] && [ -s "$e2e/reference.csv" ] &&
          cmp -s <(without_gen_time "$e2e/table.csv") <(without_gen_time "$e2e/reference.csv"); then
        pass "i686-convert: table.csv is $reference of the same file (the GenTime value aside)"
      else
        ls -l "$e2e" >&2
        fail "i686-convert: table.csv is $reference of the same file (the GenTime value aside)"
      fi
    fi
    read -r edit_x edit_y < <(probe_lines center Korvane 1000)
    click_at "$edit_x" "$edit_y"
    click_at "$edit_x" "$edit_y"
    press Escape
    for _ in $(seq 300); do
      kill -0 "$korvane_pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$korvane_pid" 2>/dev/null; then
      fail "i686: Esc closes the dialog and ends the program"
    else
      pass "i686: Esc closes the dialog and ends the program"
      korvane_pid=
    fi
  else
    fail "the i686 Korvane.exe shows its main dialog; it said: $(tr -d '\r' <"$work/korvane-i686.log" | tail -n 20)"
  fi
fi

# --- the converter window, on each build -------------------------------------
# In a display and a prefix of its own; the x86_64 build's window in
# English, the i686 build's in Chinese.
if [ -n "$korvane_pid" ]; then
  kill "$korvane_pid" 2>/dev/null
  wait "$korvane_pid" 2>/dev/null
  korvane_pid=
fi
if [ -n "$native_dir" ]; then
  limited 1800 bash "$here/converter_window_session.sh" "$native_dir" "$build_dir" "$build_dir" \
    "$screenshots" en_US.UTF-8 2>&1 | tee "$work/converter-x64.log"
  add_counts "$work/converter-x64.log" "the x86_64 converter window"
  if [ -n "$release_dir" ]; then
    limited 2400 bash "$here/converter_window_session.sh" "$native_dir" "$release_dir" "$build_dir" \
      "$screenshots" zh_CN.UTF-8 2>&1 | tee "$work/converter-i686.log"
    add_counts "$work/converter-i686.log" "the i686 converter window"
  fi
else
  echo "(the converter window's sessions need NATIVE_BUILD_DIR, the reference outputs' build)"
fi

finish
