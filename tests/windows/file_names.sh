#!/usr/bin/env bash
# korvane-convert.exe with the file names Windows users have, under Wine in
# the two ANSI code pages that differ most: en_US.UTF-8 (1252) and
# zh_CN.UTF-8 (936).
#
#   tests/windows/file_names.sh NATIVE_BUILD_DIR X64_BUILD_DIR [I686_BUILD_DIR]
#
# Names in Chinese, Cyrillic and accented Latin, an emoji outside the Basic
# Multilingual Plane, a folder "Messungen 测量 Измерения", a folder deeper than
# 260 characters and wildcards over them: each conversion succeeds, its table
# is the native build's (GenTime aside) under the name it should have, and
# --info and --info --json give each file as it was named. A missing name and one
# that cannot exist fail with exit status 1 and one line that names them;
# on a console (a pseudo-terminal here) that line reads right too. The i686
# build runs a smaller set in en_US.UTF-8. Ends with "N passed, M failed";
# exits 1 on any failure.
set -u

. "$(dirname "$0")/wine_common.sh"
need_arguments 2 "NATIVE_BUILD_DIR X64_BUILD_DIR [I686_BUILD_DIR]" "$@"
native=$(realpath "$1")/cli/korvane-convert
x64=$(realpath "$2")/cli/korvane-convert.exe
i686=${3:+$(realpath "$3")/cli/korvane-convert.exe}
demo="$root/samples/demo.wfm"
wine_work korvane-names
unset LC_ALL

folder_name="Messungen 测量 Измерения"
chinese="波形 一"
cyrillic="Зонд ẞ 🎛"
latin="café naïve Ærø"
# Eight levels of 40 characters: past 260 before the file name.
deep_name=""
for level in 1 2 3 4 5 6 7 8; do deep_name+="$folder_name $level tief genug/"; done
deep_name=${deep_name%/}

# The native table with its GenTime value taken out.
"$native" "$demo" -o "$work/native.csv" -q
sed 's/^GenTime,[^,]*,/GenTime,,/' "$work/native.csv" >"$work/expected.csv"

same_table() {  # FILE: the demo's table, GenTime aside
  [[ -f $1 ]] && sed 's/^GenTime,[^,]*,/GenTime,,/' "$1" | cmp -s - "$work/expected.csv"
}

# The Windows name of a path under $work (drive Z: in Wine).
windows_path() { local p="Z:$1"; echo "${p//\//\\}"; }

# Runs korvane-convert.exe in the folder $run with stdout and stderr caught.
run() {  # PROGRAM ARGUMENTS...
  local program=$1 loader
  shift
  loader=$("$root/scripts/wine-loader.sh" "$program")
  (cd "$run" && timeout --kill-after=10 60 "$loader" "$program" "$@" >"$work/out" 2>"$work/err")
}

# A fresh set of inputs in $run.
make_inputs() {
  rm -rf "$run"
  mkdir -p "$run/$folder_name" "$run/$deep_name"
  for name in "$chinese" "$latin"; do cp "$demo" "$run/$name.wfm"; done
  cp "$demo" "$run/$folder_name/$cyrillic.wfm"
  cp "$demo" "$run/$folder_name/$chinese.wfm"
  cp "$demo" "$run/$deep_name/$cyrillic.wfm"
  cp "$demo" "$run/$deep_name/$latin.wfm"
}

check_conversions() {  # PROGRAM TAG
  local program=$1 tag=$2 status deep
  make_inputs
  run "$program" "$chinese.wfm" "$latin.wfm" -q
  status=$?
  if [[ $status == 0 ]] && same_table "$run/$chinese.csv" && same_table "$run/$latin.csv"; then
    pass "$tag: names in Chinese and accented Latin"
  else
    fail "$tag: names in Chinese and accented Latin (exit $status): $(head -c 300 "$work/err")"
  fi

  run "$program" "$folder_name\\*.wfm" -q
  status=$?
  if [[ $status == 0 ]] && same_table "$run/$folder_name/$cyrillic.csv" &&
    same_table "$run/$folder_name/$chinese.csv"; then
    pass "$tag: a wildcard in a folder named in Chinese and Cyrillic, an emoji past the BMP"
  else
    fail "$tag: a wildcard in the named folder (exit $status): $(head -c 300 "$work/err")"
  fi

  deep=$(windows_path "$run/$deep_name")
  run "$program" "$deep\\*.wfm" -q
  status=$?
  if [[ $status == 0 ]] && (("${#deep}" > 260)) && same_table "$run/$deep_name/$cyrillic.csv" &&
    same_table "$run/$deep_name/$latin.csv"; then
    pass "$tag: a wildcard in a folder ${#deep} characters deep"
  else
    fail "$tag: a wildcard in a deep folder (exit $status): $(head -c 300 "$work/err")"
  fi

  # A new file under the deep folder gets its name when complete.
  run "$program" -f csv "$folder_name/$cyrillic.wfm" -o "$deep\\$chinese.csv" -q
  status=$?
  if [[ $status == 0 ]] && [[ $(head -n 1 "$run/$deep_name/$chinese.csv") == time_s,* ]] &&
    [[ -z $(find "$run/$deep_name" -name '*.part') ]]; then
    pass "$tag: a new csv file named in Chinese past 260 characters"
  else
    fail "$tag: a new csv file past 260 characters (exit $status): $(head -c 300 "$work/err")"
  fi

  run "$program" --info --json "$chinese.wfm" "$folder_name\\$cyrillic.wfm" "$deep\\$latin.wfm"
  status=$?
  if [[ $status == 0 ]] && python3 - "$work/out" "$chinese.wfm" "$folder_name\\$cyrillic.wfm" \
    "$deep\\$latin.wfm" <<'EOF'; then
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    files = [entry["file"] for entry in json.load(f)]
sys.exit(0 if files == sys.argv[2:] else 1)
EOF
    pass "$tag: --info --json names each file as given"
  else
    fail "$tag: --info --json (exit $status): $(head -c 400 "$work/out")"
  fi

  run "$program" --info "$folder_name\\$cyrillic.wfm"
  status=$?
  if [[ $status == 0 ]] && [[ $(head -n 1 "$work/out" | tr -d '\r') == "$folder_name\\$cyrillic.wfm" ]]; then
    pass "$tag: --info names the file as given"
  else
    fail "$tag: --info (exit $status): $(head -c 200 "$work/out")"
  fi
}

# A name that cannot exist: exit status 1 and one line, which starts as given.
fails_in_one_line() {  # PROGRAM TAG WHAT LINE_START ARGUMENTS...
  local program=$1 tag=$2 what=$3 start=$4 status
  shift 4
  run "$program" "$@" -q
  status=$?
  if [[ $status == 1 ]] && [[ $(wc -l <"$work/err") == 1 ]] &&
    [[ $(tr -d '\r' <"$work/err") == "$start"* ]]; then
    pass "$tag: $what fails with one line"
  else
    fail "$tag: $what (exit $status): $(head -c 300 "$work/err")"
  fi
}

check_failures() {  # PROGRAM TAG
  local program=$1 tag=$2 status
  make_inputs
  run "$program" "缺失 Ω.wfm" "$chinese.wfm" -q
  status=$?
  if [[ $status == 1 ]] && same_table "$run/$chinese.csv" &&
    [[ $(tr -d '\r' <"$work/err") == "korvane-convert: 缺失 Ω.wfm: cannot open: No such file or directory" ]]; then
    pass "$tag: a missing name fails with its name in one line, the next input goes on"
  else
    fail "$tag: a missing name (exit $status): $(head -c 300 "$work/err")"
  fi
  fails_in_one_line "$program" "$tag" "an input name that cannot exist" \
    "korvane-convert: a<b>|c.wfm: cannot open: " "a<b>|c.wfm"
  fails_in_one_line "$program" "$tag" "an output name that cannot exist" \
    "korvane-convert: $chinese.wfm: cannot open 表<格>.csv: " "$chinese.wfm" -o "表<格>.csv"
  # On a console the line goes through the console's wide output, which
  # Wine's Unix console gives back in the locale's UTF-8. (That console
  # turns characters outside the BMP into two U+FFFD: none in this name.)
  local loader shown
  loader=$("$root/scripts/wine-loader.sh" "$program")
  shown=$(cd "$run" && timeout 60 script -qec "'$loader' '$program' '缺失 Ω ẞ.wfm' -q" /dev/null)
  if [[ $shown == *"korvane-convert: 缺失 Ω ẞ.wfm: cannot open"* ]]; then
    pass "$tag: the console shows the name"
  else
    fail "$tag: the console shows $(printf %q "$shown")"
  fi
}

in_locale() {  # LOCALE
  if ! locale_generated "$1"; then
    fail "the $1 locale is not generated"
    return 1
  fi
  # The ANSI code page is taken when Wine starts: a fresh server per locale.
  timeout 30 "$wineserver" -k 2>/dev/null
  export LANG=$1
  if [[ -d $WINEPREFIX ]]; then timeout 60 "$wineserver" -p 5; fi
}

for locale_name in en_US.UTF-8 zh_CN.UTF-8; do
  in_locale "$locale_name" || continue
  run="$work/x64 $locale_name"
  check_conversions "$x64" "x64 $locale_name"
  check_failures "$x64" "x64 $locale_name"
  if [[ -n $i686 && $locale_name == en_US.UTF-8 ]]; then
    run="$work/i686 $locale_name"
    check_conversions "$i686" "i686 $locale_name"
  fi
done

wine_finish
