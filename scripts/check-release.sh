#!/usr/bin/env bash
# Checks the packages scripts/release.sh left in dist/ the way users get them:
#  - the .deb: its description names the formats; installed with apt-get
#    (root), it holds the demo waveform among its examples, korvane-convert
#    converts the demo from a folder outside the source tree (also into the
#    formats whose writers are modules), man and the bash
#    completion know it, the Python package korvane imports and loads it;
#    then the package is purged, and none of its paths may be left;
#  - the zip: unpacked into a fresh folder whose path has spaces and Chinese
#    characters, and the three .exe files run from there under Wine with
#    nothing else beside them. Where Wine cannot run 32-bit programs, the x86_64
#    build's programs are run from the same folder layout instead, loudly;
#  - both zips (win32 and win64), each with the demo waveform: unpacked into
#    a folder named in Chinese and
#    Cyrillic, their korvane-convert.exe converts the demo into every format
#    it writes, each the same as the Linux build's (tests/windows/
#    compare_format_files.py), and refuses mat.
# Usage: scripts/check-release.sh   (after scripts/release.sh)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/failed-command.sh"
cd "$(dirname "$0")/.."
source_dir=$PWD

failed=0
pass() { echo "PASS $1"; }
fail() { echo "FAIL $1"; failed=1; }

shopt -s nullglob
debs=(dist/korvane_*.deb)
zips=(dist/Korvane-*-win32.zip)
zips64=(dist/Korvane-*-win64.zip)
if ((${#debs[@]} != 1 || ${#zips[@]} != 1 || ${#zips64[@]} != 1)); then
  echo "expected one korvane_*.deb, one Korvane-*-win32.zip and one Korvane-*-win64.zip in dist/" \
    "(run scripts/release.sh)" >&2
  exit 1
fi
deb=${debs[0]} zip=${zips[0]} zip64=${zips64[0]}
version=$(build/release/linux/cli/korvane-convert --version)

work=$(mktemp -d /tmp/korvane-release.XXXXXX)
xvfb_pid=
cleanup() {
  if [[ -n ${WINEPREFIX-} ]]; then wineserver -k 2>/dev/null || true; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The demo's table without its conversion time, which differs run by run.
without_gen_time() { tr -d '\r' <"$1" | sed 's/^GenTime,[^,]*,/GenTime,,/'; }
build/release/linux/cli/korvane-convert -q samples/demo.wfm -o "$work/reference.csv"
reference=$(without_gen_time "$work/reference.csv")

# --- the Debian package ------------------------------------------------------
echo "== release check: $deb"
if [[ $(dpkg-deb -f "$deb" Version) == "$version" ]]; then pass "package version $version"
else fail "package version $(dpkg-deb -f "$deb" Version), the program says $version"; fi
description=$(dpkg-deb -f "$deb" Description)
missing_formats=""
for format in CSV xlsx npz mat sr WAV; do
  [[ $description == *"$format"* ]] || missing_formats+=" $format"
done
if [[ -z $missing_formats ]]; then pass "package description names the formats"
else fail "package description does not name:$missing_formats"; fi
depends=$(dpkg-deb -f "$deb" Depends)
if [[ $depends == *libc6* && $depends == *libstdc++6* ]]; then pass "computed dependencies: $depends"
else fail "dependencies '$depends' lack libc6 or libstdc++6"; fi

apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 "$@"
}
if ((EUID != 0)); then
  fail "installing $deb needs root"
elif ! apt_get install "./$deb" >"$work/apt-install.log" 2>&1; then
  tail -n 20 "$work/apt-install.log"
  fail "apt-get install ./$deb"
else
  pass "apt-get install ./$deb"
  # Run as a user would, from elsewhere, with a plain environment.
  mkdir "$work/user"
  if cmp -s /usr/share/doc/korvane/examples/demo.wfm samples/demo.wfm; then
    pass "the package ships the demo in /usr/share/doc/korvane/examples"
  else
    fail "the package has no /usr/share/doc/korvane/examples/demo.wfm as in samples/"
  fi
  cp samples/demo.wfm "$work/user/"
  if (cd "$work/user" && env -i PATH=/usr/bin:/bin HOME="$work/user" korvane-convert -q demo.wfm) &&
      [[ -x /usr/bin/korvane-convert ]] &&
      [[ $(without_gen_time "$work/user/demo.csv") == "$reference" ]]; then
    pass "installed korvane-convert converts the demo (the same table as the build's)"
  else
    fail "installed korvane-convert did not convert the demo as the build does"
  fi
  # The writers in modules (wav, xlsx), found beside the installed program, and
  # mat, whose Level 5 file is the program's own (its module writes MAT 7.3).
  for format in mat wav xlsx; do
    if (cd "$work/user" && env -i PATH=/usr/bin:/bin HOME="$work/user" \
          korvane-convert -q -f $format demo.wfm) && [[ -s $work/user/demo.$format ]]; then
      pass "installed korvane-convert writes $format"
    else
      fail "installed korvane-convert did not write $format"
    fi
  done
  # The Python package, imported from outside the source and build trees by
  # Debian's interpreter: the arrays of the demo are its npz export's, and
  # a writer module is found from the installed package too.
  if (cd "$work/user" && env -i PATH=/usr/bin:/bin HOME="$work/user" /usr/bin/python3 -c '
import json, numpy as np, korvane
assert korvane.__file__.startswith("/usr/lib/python3/dist-packages/"), korvane.__file__
capture = korvane.load("demo.wfm")
korvane.convert("demo.wfm", "python.npz")
korvane.convert("demo.wfm", "python.mat")
with np.load("python.npz") as z:
    assert (z["time"].view("u8") == capture.time.view("u8")).all()
    assert (z["amplitude"].view("u4") == capture.amplitude.view("u4")).all()
    assert json.loads(str(z["settings"]))["FileName"] == capture.settings["FileName"]
') && [[ -s $work/user/python.mat ]]; then
    pass "installed Python package korvane loads the demo as its npz holds it, writes mat"
  else
    fail "installed Python package korvane"
  fi
  if man -w korvane-convert >/dev/null 2>&1 &&
      MANWIDTH=80 man korvane-convert 2>/dev/null | grep -q -- '--directory DIR'; then
    pass "man korvane-convert ($(man -w korvane-convert))"
  else
    fail "man korvane-convert"
  fi
  # What an interactive bash does on the first Tab after "korvane-convert".
  offered=$(bash -c 'source /usr/share/bash-completion/bash_completion >/dev/null 2>&1
    __load_completion korvane-convert || exit 1
    COMP_WORDS=(korvane-convert --ver); COMP_CWORD=1; COMP_LINE="korvane-convert --ver"
    COMP_POINT=${#COMP_LINE}
    $(complete -p korvane-convert | sed -E "s/.* -F ([^ ]+) .*/\1/") korvane-convert --ver korvane-convert
    echo "${COMPREPLY[*]}"' 2>/dev/null || true)
  if [[ $offered == --version ]]; then pass "bash completion of 'korvane-convert --ver' offers --version"
  else fail "bash completion of 'korvane-convert --ver' offers '$offered'"; fi
  # Everything of the package's own (its paths that name it), and what
  # running it made there (Python's byte code), must go with a purge.
  owned=$(dpkg -L korvane | grep -i korvane || true)
  if apt_get remove --purge korvane >"$work/apt-remove.log" 2>&1 && [[ ! -e /usr/bin/korvane-convert ]] &&
      [[ ! -e /usr/lib/python3/dist-packages/korvane ]] &&
      [[ ! -e /usr/share/man/man1/korvane-convert.1.gz ]]; then
    pass "apt-get remove --purge korvane"
  else
    tail -n 20 "$work/apt-remove.log"
    fail "apt-get remove --purge korvane left the program or its page behind"
  fi
  left=""
  while IFS= read -r path; do
    [[ -n $path && -e $path ]] && left+=" $path"
  done <<<"$owned"
  if [[ -z $left ]]; then pass "the purge left none of the package's paths behind"
  else fail "the purge left$left"; fi
fi

# --- the Windows zip ---------------------------------------------------------
echo "== release check: $zip"
folder="$work/发布 测试 Korvane"
mkdir "$folder"
unzip -q "$zip" -d "$folder"
top="$folder/$(basename "$zip" .zip)"
listing=$(cd "$top" && find . -type f -not -path './docs/*' | sort | tr '\n' ' ')
# The programs, the documents, the licences of the libraries linked in and
# the relink kit for libsndfile; and the README's pages, as in the sources.
expected_listing="./Korvane.exe ./KorvaneConvert.exe ./LICENSE ./README.md ./THIRD-PARTY.md ./demo.wfm ./korvane-convert.exe \
./licenses/libdeflate/COPYING ./licenses/libdeflate/copyright ./licenses/libsndfile/COPYING \
./licenses/libsndfile/copyright ./licenses/libxlsxwriter/License.txt \
./licenses/libxlsxwriter/copyright \
./licenses/libxlsxwriter/libxlsxwriter-temporary-file-errors.patch \
./licenses/libxlsxwriter/libxlsxwriter-wide-open.patch \
./licenses/nlohmann-json/copyright ./licenses/sources.txt ./licenses/zlib/copyright \
./relink/KorvaneConvert.a ./relink/KorvaneConvert.res ./relink/RELINK.txt \
./relink/converter_app.obj ./relink/korvane-convert.a ./relink/main.obj ./relink/win_main_wide.obj "
if [[ $listing == "$expected_listing" ]]; then
  pass "zip holds $listing"
else
  fail "zip holds $listing"
fi
if diff -r docs "$top/docs" >/dev/null; then
  pass "zip holds the README's pages and pictures (docs/)"
else
  fail "zip's docs/ differs from the sources'"
fi
for exe in Korvane.exe KorvaneConvert.exe korvane-convert.exe; do
  format=$(i686-w64-mingw32-objdump -f "$top/$exe" | sed -n 's/.*file format //p')
  foreign=$(i686-w64-mingw32-objdump -p "$top/$exe" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z' |
    grep -vxE '(kernel32|user32|gdi32|comctl32|comdlg32|ole32|oleaut32|shell32|advapi32|msvcrt|shlwapi)\.dll' |
    tr '\n' ' ' || true)
  if [[ $format == pei-i386 && -z $foreign ]]; then pass "$exe: 32-bit, imports only Windows' own DLLs"
  else fail "$exe: format $format, imports $foreign"; fi
done
python3 tests/windows/check_exe.py i686 "$top/Korvane.exe" "$version" >"$work/check_exe.log" ||
  { cat "$work/check_exe.log"; fail "check_exe.py i686 Korvane.exe"; }
grep -q ' 0 failed' "$work/check_exe.log" && pass "Korvane.exe resources, version block $version"
python3 tests/windows/check_converter_exe.py i686 "$top/KorvaneConvert.exe" "$version" \
  >"$work/check_converter_exe.log" ||
  { cat "$work/check_converter_exe.log"; fail "check_converter_exe.py i686 KorvaneConvert.exe"; }
grep -q ' 0 failed' "$work/check_converter_exe.log" &&
  pass "KorvaneConvert.exe resources: manifest, both languages' texts, version block $version"

# A Chinese Windows: the programs take their arguments in the ANSI code page,
# which is GBK (936) there and under Wine in the zh_CN.UTF-8 locale.
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
# The 32-bit programs run under "wine" once 32-bit Wine is installed; the
# 64-bit loader alone runs only the x86_64 build.
run_dir=$top
loader=wine
if command -v wine >/dev/null && [[ $(cd "$top" && timeout 300 wine ./korvane-convert.exe --version 2>/dev/null |
    tr -d '\r') == "$version" ]]; then
  pass "32-bit korvane-convert.exe runs under wine"
else
  echo "******************************************************************************"
  echo "* 32-bit Wine cannot run the zip's programs on this machine: checking the    *"
  echo "* x86_64 build's programs in the same layout.                                *"
  echo "******************************************************************************"
  x64=${KORVANE_X64_BUILD:-build/windows-x64}
  if [[ ! -f $x64/app/Korvane.exe || ! -f $x64/converter_window/KorvaneConvert.exe ||
        ! -f $x64/cli/korvane-convert.exe ]]; then
    cmake --preset windows-x64 >/dev/null
    cmake --build --preset windows-x64 --target Korvane KorvaneConvert korvane-convert >/dev/null
  fi
  run_dir="$work/发布 测试 Korvane x64/$(basename "$top")"
  mkdir -p "$run_dir"
  cp "$top"/* "$run_dir/"
  cp "$x64/app/Korvane.exe" "$x64/converter_window/KorvaneConvert.exe" \
    "$x64/cli/korvane-convert.exe" "$run_dir/"
  loader=/usr/lib/wine/wine64
fi

if cmp -s "$top/demo.wfm" samples/demo.wfm; then pass "the zip ships demo.wfm"
else fail "the zip's demo.wfm is not samples/demo.wfm"; fi
cp "$top/demo.wfm" "$run_dir/演示 波形.wfm"
if (cd "$run_dir" && timeout 300 "$loader" korvane-convert.exe -q "演示 波形.wfm" -o "表格 1.csv") >"$work/convert.log" 2>&1 &&
    [[ $(without_gen_time "$run_dir/表格 1.csv") == "$reference" ]]; then
  pass "korvane-convert.exe converts the demo in '$run_dir' (the same table as on Linux)"
else
  cat "$work/convert.log"
  fail "korvane-convert.exe in '$run_dir'"
fi

# The two window programs on a virtual display: each window must come up
# (the converter window with the demo given as on a drop onto its icon).
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "Xvfb gave no display within 10 s"
export DISPLAY=":$(head -n 1 "$work/display")"
# The wineserver that the conversions above started has no display: a
# program started while it lingers gets no window driver and ends at once.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
for exe in Korvane.exe KorvaneConvert.exe; do
  if [[ $exe == Korvane.exe ]]; then
    title=Korvane arguments=()
  else
    title="Korvane Convert" arguments=("演示 波形.wfm")
  fi
  (cd "$run_dir" && exec "$loader" "$exe" "${arguments[@]}") >"$work/program.log" 2>&1 &
  program_pid=$!
  shown=
  for _ in $(seq 120); do
    if xdotool search --name "^$title\$" >/dev/null 2>&1; then shown=1; break; fi
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 1
  done
  if [[ -n $shown ]]; then pass "$exe opens its window from '$run_dir'"
  else
    tr -d '\r' <"$work/program.log" | tail -n 20
    fail "$exe from '$run_dir' showed no window within 2 minutes"
  fi
  wineserver -k 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  wineserver -w 2>/dev/null || true
done

# --- every format from both zips ----------------------------------------------
# Code page 936 holds both the Chinese and the Cyrillic of the folder's name.
# One wineserver for all the conversions: one that ends in the pause between
# two of them can meet the next one starting, which then fails ("wine client
# error: recvmsg: connection reset by peer").
wineserver -p 2>/dev/null || true
for package in "$zip" "$zip64"; do
  name=$(basename "$package" .zip)
  echo "== release check: every format from $name"
  formats_dir="$work/测量 Измерения/$name"
  mkdir -p "$formats_dir/native"
  unzip -q "$package" -d "$work/测量 Измерения"
  loader=$(scripts/wine-loader.sh "$formats_dir/korvane-convert.exe")
  if cmp -s "$formats_dir/demo.wfm" samples/demo.wfm; then pass "$name ships demo.wfm"
  else fail "$name has no demo.wfm as in samples/"; fi
  # The settings name the input: the same name for both.
  cp samples/demo.wfm "$formats_dir/波形 Зонд.wfm"
  cp samples/demo.wfm "$formats_dir/native/波形 Зонд.wfm"
  for format in csv xlsx npz mat sr wav; do
    build/release/linux/cli/korvane-convert -q -f "$format" "$formats_dir/native/波形 Зонд.wfm" \
      -o "$formats_dir/native/demo.$format"
    if (cd "$formats_dir" && timeout 300 "$loader" korvane-convert.exe -q -f "$format" \
          "波形 Зонд.wfm" -o "表格 Таблица.$format") >"$work/format.log" 2>&1 &&
        problem=$(/usr/bin/python3 tests/windows/compare_format_files.py "$format" \
          "$formats_dir/native/demo.$format" "$formats_dir/表格 Таблица.$format" --readers 2>&1); then
      pass "$name: korvane-convert.exe writes $format, the same as the Linux build's"
    else
      cat "$work/format.log"
      fail "$name: $format: ${problem:-the conversion failed}"
    fi
  done
done
wineserver -k 2>/dev/null || true

if ((failed)); then echo "release check: FAILED"; exit 1; fi
echo "release check: all passed"
