#!/usr/bin/env bash
# Every format of a Windows build of korvane-convert under Wine against the
# native build's, and its failures.
#
#   tests/windows/compare_formats.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR [LARGE_SAMPLES]
#
# Converts the shipped demo waveform, then a generated 16-bit one of
# LARGE_SAMPLES samples (default 10000000; 0 leaves it out), into csv, xlsx,
# npz, mat, sr and wav with both builds, and compares each pair with
# compare_format_files.py: csv byte for byte, the others through their
# readers with the conversion time aside (the demo's sr and xlsx also
# through sigrok-cli and openpyxl).
# Then a batch of bad inputs (a time step that gives no sample rate, a
# header-only file, a missing file) before the demo, in each format: the
# same exit status, the same lines and the same files as natively.
# The Windows program runs from a folder named in Chinese and Cyrillic, in
# the zh_CN.UTF-8 locale (code page 936, which holds both).
# Ends with "N passed, M failed"; exits 1 on any failure.
set -u

. "$(dirname "$0")/wine_common.sh"
compared_builds "[LARGE_SAMPLES]" "$@"
large_samples=${3:-10000000}
compare_files="/usr/bin/python3 $here/compare_format_files.py"
formats=(csv xlsx npz mat sr wav)

wine_work korvane-formats
use_chinese_locale
converter_folder "测量 Измерения"
natively="$work/native"
mkdir -p "$natively"
windows() { (cd "$folder" && timeout --kill-after=10 600 "$loader" korvane-convert.exe "$@"); }

start_wine "$loader"

# NAME WHAT [--readers]: NAME.wfm in the folder, into every format.
compare() {
  local name=$1 what=$2 readers=${3:-} format status started problem
  for format in "${formats[@]}"; do
    "$native" -q -f "$format" "$folder/$name.wfm" -o "$natively/$name.$format"
    started=${EPOCHREALTIME/./}
    windows -q -f "$format" "$name.wfm" -o "$name.$format"
    status=$?
    echo "     $what, $format: $(seconds_since "$started") s under Wine"
    if [ "$status" -ne 0 ]; then
      fail "$what, $format: exit status $status under Wine"
    elif problem=$($compare_files "$format" "$natively/$name.$format" "$folder/$name.$format" \
        $readers 2>&1); then
      pass "$what, $format: the same as the native build's"
    else
      fail "$what, $format: $problem"
    fi
    rm -f "$natively/$name.$format" "$folder/$name.$format"
  done
}

cp "$root/samples/demo.wfm" "$folder/demo.wfm"
compare demo "the demo" --readers

# A mat column past Level 5's 2 GiB, which only --whole reaches: the
# Windows build has no MAT 7.3 writer, so it refuses that input with one
# line, writes nothing for it, and goes on with the next. 2^28 samples of
# 16 bits (a sparse file): a time column of exactly 2 GiB.
cp "$folder/demo.wfm" "$folder/past-level5.wfm"
truncate -s $((200 + 2 * 268435456)) "$folder/past-level5.wfm"
rm -rf "$folder/out" && mkdir "$folder/out"
refusal=$(cd "$folder" && windows -q --whole -f mat past-level5.wfm demo.wfm -d out 2>&1 | tr -d '\r')
status=$(cd "$folder" && windows -q --whole -f mat past-level5.wfm -d out >/dev/null 2>&1; echo $?)
if [ "$refusal" = "korvane-convert: past-level5.wfm: too many samples for a MAT Level 5 file (a column of 2 GiB or more), and this build writes no MAT 7.3; convert it without --whole, or into npz" ] &&
    [ "$status" = 1 ] && [ ! -e "$folder/out/past-level5.mat" ] && [ -s "$folder/out/demo.mat" ]; then
  pass "mat past Level 5's limit is refused with one line, and the next input converts"
else
  fail "mat past Level 5's limit: exit $status, '$refusal'"
fi
rm -rf "$folder/out" "$folder/past-level5.wfm"

# Bad inputs before a good one, in each format. A zero horizontal scale
# gives a zero time step: no sample rate for sr and wav.
cp "$folder/demo.wfm" "$folder/zero-step.wfm"
printf '\0\0\0\0\0\0\0\0' | dd of="$folder/zero-step.wfm" bs=1 seek=104 conv=notrunc status=none
head -c 200 "$folder/demo.wfm" >"$folder/header-only.wfm"
batch=(zero-step.wfm header-only.wfm missing.wfm demo.wfm)
for format in "${formats[@]}"; do
  rm -rf "$natively/out" "$folder/out"
  mkdir "$natively/out" "$folder/out"
  (cd "$folder" && "$native" -q -f "$format" "${batch[@]}" -d "$natively/out") 2>"$work/native.err"
  native_status=$?
  windows -q -f "$format" "${batch[@]}" -d out 2>"$work/windows.err"
  status=$?
  native_files=$(ls "$natively/out" | tr '\n' ' ')
  files=$(ls "$folder/out" | tr '\n' ' ')
  if [ "$status" -eq "$native_status" ] && [ "$status" -eq 1 ] && [ "$files" = "$native_files" ] &&
      diff <(tr -d '\r' <"$work/windows.err") "$work/native.err" >/dev/null; then
    pass "$format: bad inputs fail as natively (exit 1, $(wc -l <"$work/native.err") lines, files $files)"
  else
    fail "$format: bad inputs: exit $status (native $native_status), files '$files' ('$native_files')"
    diff <(tr -d '\r' <"$work/windows.err") "$work/native.err"
  fi
done
rm -rf "$natively/out" "$folder/out" "$folder/zero-step.wfm" "$folder/header-only.wfm"

if [ "$large_samples" -gt 0 ]; then
  "$native_dir/tools/make-large-wave" "$folder/large.wfm" $((2 * large_samples)) 16 >/dev/null
  compare large "$large_samples samples"
  rm -f "$folder/large.wfm"
fi

wine_finish
