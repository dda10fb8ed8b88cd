#!/usr/bin/env bash
# Tests of the Windows program under Wine, in a real (virtual) X display.
#
#   tests/windows/run_wine_tests.sh BUILD_DIR [RELEASE_BUILD_DIR]
#
# BUILD_DIR: a configured x86_64 build (the windows-x64 preset); its test
# programs and Korvane.exe are built first. RELEASE_BUILD_DIR: the i686
# release build, whose Korvane.exe gets the file checks as well.
#
# Starts Xvfb on a free display and a fresh Wine prefix under the
# zh_CN.UTF-8 locale (which must have been generated), runs the in-process
# dialog tests, the file checks of the built executables and a short session
# with the real Korvane.exe driven by X input, and keeps screenshots in
# BUILD_DIR/screenshots. Ends with "N passed, M failed"; exits 1 on any
# failure. Everything it starts is stopped on the way out.
set -u

if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [RELEASE_BUILD_DIR]" >&2
  exit 2
fi
build_dir=$(realpath "$1")
release_dir=${2:+$(realpath "$2")}
here=$(cd "$(dirname "$0")" && pwd)

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
work=$(mktemp -d /tmp/korvane-wine.XXXXXX)
screenshots="$build_dir/screenshots"
xvfb_pid=
korvane_pid=
passed=0
failed=0

pass() { passed=$((passed + 1)); echo "PASS $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1"; }

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit $?
}

cleanup() {
  if [ -n "$korvane_pid" ]; then kill "$korvane_pid" 2>/dev/null; fi
  if [ -d "$work/prefix" ]; then WINEPREFIX="$work/prefix" "$wineserver" -k 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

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
if ! cmake --build "$build_dir" -j 2 --target Korvane korvane_windows_tests window_probe \
    >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log"
  fail "building the Windows programs in $build_dir"
  finish
fi
korvane="$build_dir/app/Korvane.exe"
dialog_tests="$build_dir/tests/windows/korvane_windows_tests.exe"
probe_exe="$build_dir/tests/windows/window_probe.exe"

# --- checks of the built files (no Wine needed) ----------------------------
python3 "$here/check_exe.py" x86_64 "$korvane" | tee "$work/check-x64.log"
add_counts "$work/check-x64.log" "x86_64 file checks"
if [ -n "$release_dir" ]; then
  python3 "$here/check_exe.py" i686 "$release_dir/app/Korvane.exe" | tee "$work/check-i686.log"
  add_counts "$work/check-i686.log" "i686 file checks"
fi

# --- display, locale and Wine prefix ---------------------------------------
if ! locale -a 2>/dev/null | grep -qiE '^zh_CN\.utf-?8$'; then
  fail "the zh_CN.UTF-8 locale is not generated (Chinese texts would show as ??)"
  finish
fi
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer on a fresh prefix

# Xvfb picks a free display itself and writes its number to the given fd.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  cat "$work/xvfb.log"
  fail "starting Xvfb"
  finish
fi
export DISPLAY=":$(head -n 1 "$work/display")"

"$wine" wineboot -i >"$work/wineboot.log" 2>&1
"$wineserver" -w
# Wine draws the window frames itself: there is no window manager.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
"$wineserver" -w

mkdir -p "$screenshots"
screenshot() { import -window root "$screenshots/$1.png" 2>/dev/null || fail "screenshot $1"; }

# --- the dialogs in-process -------------------------------------------------
"$wine" "$dialog_tests" 2>&1 | tr -d '\r' | tee "$work/dialog-tests.log"
gtest_passed=$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\.$/\1/p' "$work/dialog-tests.log")
gtest_failed=$(sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below:$/\1/p' "$work/dialog-tests.log")
if [ -z "$gtest_passed" ]; then
  fail "in-process dialog tests (ended without a summary)"
else
  passed=$((passed + gtest_passed))
  failed=$((failed + ${gtest_failed:-0}))
fi

# --- the real program, driven by X input ------------------------------------
probe() { "$wine" "$probe_exe" "$@" 2>/dev/null; }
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

"$wine" "$korvane" >"$work/korvane.log" 2>&1 &
korvane_pid=$!
if probe wait Korvane >/dev/null; then
  pass "Korvane.exe shows its main dialog"
  sleep 1
  screenshot main-dialog
  read -r edit_x edit_y < <(probe_lines center Korvane 1000)
  click_at "$edit_x" "$edit_y"
  click_at "$edit_x" "$edit_y"
  xdotool type --delay 100 'abc'
  sleep 0.5
  press Return
  sleep 1
  if probe_lines texts Korvane | grep -qx 'Edit|1000|abc' && probe wait Korvane 1; then
    pass "typed keys reach the path box, and Enter leaves the dialog open"
  else
    fail "typed keys reach the path box, and Enter leaves the dialog open"
  fi

  # The system menu from the keyboard; its last item is ours. (Its mnemonic
  # would not do: Wine puts an About Wine item with the same one above it.)
  xdotool key --delay 200 alt+space
  sleep 0.5
  screenshot system-menu
  press Up
  press Return
  if probe wait '关于 Korvane' >/dev/null; then
    pass "the system menu's About item opens the About box"
    sleep 1
    screenshot about-box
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
  fail "Korvane.exe shows its main dialog"
fi

finish
