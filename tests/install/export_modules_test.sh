#!/usr/bin/env bash
# Checks the installed program and its writer modules (korvane-mat.so,
# korvane-wav.so, korvane-xlsx.so): installed into a fresh prefix, the program
# loads none of their libraries at start, finds each module beside it
# wherever the tree is moved, and without a module refuses that format with
# one line naming it, writing nothing, while the other formats still work
# (mat too: its Level 5 file needs no module, only a 7.3 one past 2 GiB). A
# module in the current folder is never used.
#   export_modules_test.sh BUILD_DIR DEMO.wfm
# Exits 0 when every check passes, 1 otherwise.
set -uo pipefail

build=$(realpath "$1")
demo=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
pass() { echo "PASS $1"; }
fail() { echo "FAIL $1"; failed=1; }

if ! cmake --install "$build" --prefix "$work/installed" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL cmake --install"
  exit 1
fi
# A moved tree: the program finds its modules relative to itself.
mv "$work/installed" "$work/moved"
program=$work/moved/bin/korvane-convert
modules=$(dirname "$(find "$work/moved" -name korvane-mat.so)")

needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
if [[ $needed == *hdf5* || $needed == *matio* || $needed == *sndfile* || $needed == *xlsxwriter* ]]; then
  fail "the program itself needs $needed"
else
  pass "the program needs only $needed"
fi

mkdir "$work/run"
cd "$work/run" || exit 1
for format in npz sr mat wav xlsx; do
  if "$program" -q -f $format "$demo" -o "out.$format" 2>"$work/err" && [[ -s out.$format ]]; then
    pass "installed program writes $format"
  else
    fail "installed program writes $format: $(cat "$work/err")"
  fi
done

# Without the modules; one of them in the current folder must not count.
mv "$modules" "$work/modules-away"
cp "$work/modules-away/korvane-wav.so" .
for format in wav xlsx; do
  rm -f "out.$format"
  "$program" -q -f $format "$demo" -o "out.$format" 2>"$work/err"
  status=$?
  line=$(cat "$work/err")
  if [[ $status == 1 && ! -e out.$format && $(wc -l <"$work/err") == 1 &&
        $line == "korvane-convert: korvane-$format.so: cannot load the $format writer ("*")" ]]; then
    pass "without its module, $format is refused: $line"
  else
    fail "without its module, $format gave status $status, output $(ls out.$format 2>&1), '$line'"
  fi
done
for format in npz mat; do
  rm -f "out.$format"
  if "$program" -q -f $format "$demo" -o "out.$format" && [[ -s out.$format ]]; then
    pass "without the modules, $format is still written"
  else
    fail "without the modules, $format is not written"
  fi
done
if [[ $(head -c 19 out.mat) == "MATLAB 5.0 MAT-file" ]]; then
  pass "the mat file is Level 5"
else
  fail "the mat file is not Level 5: $(head -c 19 out.mat)"
fi
# Past Level 5's limit (a time column of 2 GiB: 2^28 samples, only with
# --whole) mat needs its module; without it that input fails with one line
# and the next still converts. The input is sparse: nothing of it is read.
head -c 200 "$demo" >big.wfm
truncate -s $((200 + 2 * 268435456)) big.wfm
rm -f out.mat
"$program" -q --whole -f mat big.wfm "$demo" -d . 2>"$work/err"
status=$?
line=$(cat "$work/err")
if [[ $status == 1 && ! -e big.mat && -s demo.mat && $(wc -l <"$work/err") == 1 &&
      $line == "korvane-convert: big.wfm: too many samples for a MAT Level 5 file"*"cannot be loaded: "* ]]; then
  pass "without its module, mat past Level 5 is refused: $line"
else
  fail "without its module, mat past Level 5 gave status $status, $(ls big.mat demo.mat 2>&1), '$line'"
fi
exit $failed
