# The set-up and the tally the Wine scripts share; sourced, never run.
#
#   . "$(dirname "$0")/wine_common.sh"   # $here (tests/windows), $root
#   need_arguments 2 "USAGE" "$@"         # or compared_builds "[MORE]" "$@"
#   wine_work korvane-NAME      # $work, a fresh prefix in it, gone on exit
#   start_display               # Xvfb on a free display, DISPLAY set
#   pass "what" / fail "what"   # one line each, counted
#   wine_finish                 # "N passed, M failed"; false on any failure
#
# Every script gets its own prefix under $work, so that runs in parallel and
# earlier runs leave nothing behind; its server is stopped before the folder
# goes.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
wineserver=/usr/lib/wine/wineserver
passed=0
failed=0
pass() { passed=$((passed + 1)); echo "PASS $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1"; }

# The usage line, and exit status 2, unless COUNT arguments or more follow.
need_arguments() {  # COUNT USAGE ARGUMENTS...
  local count=$1 usage=$2
  shift 2
  if [ $# -lt "$count" ]; then
    echo "usage: $0 $usage" >&2
    exit 2
  fi
}

# The two builds a comparison takes, the first two of the script's
# arguments: the native one ($native_dir, its korvane-convert $native) and
# the Windows one's korvane-convert.exe ($converter), with the Wine loader of
# its width ($loader). Fewer arguments: the usage line and exit status 2.
compared_builds() {  # USAGE_OF_THE_OTHER_ARGUMENTS ARGUMENTS...
  need_arguments 2 "NATIVE_BUILD_DIR WINDOWS_BUILD_DIR $1" "${@:2}"
  native_dir=$(realpath "$2")
  native="$native_dir/cli/korvane-convert"
  converter="$(realpath "$3")/cli/korvane-convert.exe"
  loader=$("$root/scripts/wine-loader.sh" "$converter")
}

wine_cleanup() {
  WINEPREFIX="$work/prefix" timeout 30 "$wineserver" -k 2>/dev/null
  rm -rf "$work"
}

wine_work() {  # NAME: the folder /tmp/NAME.XXXXXX
  work=$(mktemp -d "/tmp/$1.XXXXXX")
  trap wine_cleanup EXIT
  trap 'exit 130' INT TERM
  export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
}

# True when LOCALE (as "zh_CN.UTF-8") is generated; locale -a spells its
# ending "utf8".
locale_generated() {  # LOCALE
  locale -a 2>/dev/null | grep -qi "^${1%.UTF-8}\.utf-\?8$"
}

# Paths with Chinese and Cyrillic characters reach Wine through the
# zh_CN.UTF-8 locale (code page 936 holds both); without it the script
# cannot test anything and ends here.
use_chinese_locale() {
  if ! locale_generated zh_CN.UTF-8; then
    echo "FAIL the zh_CN.UTF-8 locale is not generated"
    echo "0 passed, 1 failed"
    exit 1
  fi
  export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
}

# A first run makes the prefix, so that its time is not a conversion's; the
# server and Wine's services then stay up between the conversions.
start_wine() {  # LOADER
  timeout 300 "$1" wineboot -i >/dev/null 2>&1
  "$wineserver" -p
}

# Starts Xvfb on a display it picks itself (-displayfd: the displays that
# others run on this machine are left alone); sets $xvfb_pid and DISPLAY.
# False, with Xvfb's words, when no display came within 10 s.
start_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$work/display" ]; then
    cat "$work/xvfb.log"
    return 1
  fi
  export DISPLAY=":$(head -n 1 "$work/display")"
}

# The seconds since a start taken from ${EPOCHREALTIME/./}, to a tenth.
seconds_since() {  # MICROSECONDS
  local micros=$((${EPOCHREALTIME/./} - $1))
  printf '%d.%01d' $((micros / 1000000)) $((micros / 100000 % 10))
}

# $folder, $work/NAME, with a copy of the converter to run from it.
converter_folder() {  # NAME
  folder="$work/$1"
  mkdir -p "$folder"
  cp "$converter" "$folder/korvane-convert.exe"
}

wine_finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
