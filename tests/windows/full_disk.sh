#!/usr/bin/env bash
# A Windows build of korvane-convert under Wine writing an xlsx file onto a
# disk that fills up.
#
#   tests/windows/full_disk.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR
#
# The workbook library first writes the rows of each sheet, then each part,
# into temporary files of its own beside the output, and zips the parts at
# the end. The disk here is a small tmpfs (Wine's drive Z:) holding the
# input, with as much room left as a case asks for, measured from the
# native build's workbook of the demo:
#   - less than the Data sheet's rows: the conversion stops while it
#     writes them;
#   - room for every sheet's rows but not for the Data sheet's part made
#     of them at the end (the library zipped that part cut short and said
#     it had written the workbook);
#   - the same over an existing workbook with --overwrite;
#   - room for it all: the workbook is the native build's.
# A failure exits 1 with one line that gives the system's reason ("No space
# left on device"), and leaves the folder as it was. Mounting needs root:
# where no tmpfs can be mounted the script says SKIP and exits 0. Ends with
# "N passed, M failed"; exits 1 on any failure.
set -u

. "$(dirname "$0")/wine_common.sh"
compared_builds "" "$@"
compare_files="/usr/bin/python3 $here/compare_format_files.py"

wine_work korvane-full-disk
disk="$work/disk"
mkdir -p "$disk"
if ! problem=$(mount -t tmpfs -o size=4m tmpfs "$disk" 2>&1); then
  echo "SKIP full disk under Wine: cannot mount a tmpfs here (${problem//$'\n'/ })"
  exit 0
fi
trap 'umount "$disk" 2>/dev/null; wine_cleanup' EXIT

start_wine "$loader"
cp "$root/samples/demo.wfm" "$disk/demo.wfm"

# The uncompressed size of each sheet's part in the native workbook: about
# the size of its rows' temporary file.
"$native" -q "$disk/demo.wfm" -o "$work/native.xlsx"
part_size() { unzip -l "$work/native.xlsx" "xl/worksheets/$1.xml" | awk 'NR == 4 { print $1 }'; }
settings=$(part_size sheet1)
data=$(part_size sheet2)
chart_data=$(part_size sheet3)
all_rows=$((settings + data + chart_data))

# Leaves FREE bytes of room on the disk (a file takes the rest).
leave_room() {  # FREE
  rm -f "$disk/filler"
  local available
  available=$(df --output=avail -B1 "$disk" | tail -n 1)
  fallocate -l $((available - $1)) "$disk/filler"
}

convert() {  # ARGUMENTS...
  (cd "$disk" && timeout --kill-after=10 120 "$loader" "$converter" -q demo.wfm -o demo.xlsx "$@" \
    >"$work/out" 2>"$work/err")
}

listing() { (cd "$disk" && ls -A | tr '\n' ' '); }

# Wine deletes a temporary file once the program's handles to it are gone,
# which can come a moment after the program has ended.
folder_holds() {  # LISTING: true once the disk's listing is this
  local deadline=$((SECONDS + 10))
  until [[ $(listing) == "$1" ]]; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

reason="korvane-convert: demo.wfm: cannot write demo.xlsx: No space left on device"
fails() {  # WHAT FREE [ARGUMENTS...]
  local what=$1 free=$2 status before
  shift 2
  leave_room "$free"
  before=$(listing)
  convert "$@"
  status=$?
  if [[ $status == 1 && $(wc -l <"$work/err") == 1 && $(tr -d '\r' <"$work/err") == "$reason"* ]] &&
    folder_holds "$before"; then
    pass "$what ($free bytes free): fails with the reason, leaves the folder as it was"
  else
    fail "$what ($free bytes free): exit $status, '$(head -c 300 "$work/err")', on the disk: $(listing)"
  fi
}

fails "less room than the Data sheet's rows" $((data / 2))
fails "room for the rows but not for the Data sheet's part" $((all_rows + data / 3))
printf 'earlier workbook\n' >"$work/earlier.xlsx"
cp "$work/earlier.xlsx" "$disk/demo.xlsx"
fails "the same over an existing workbook" $((all_rows + data / 3)) --overwrite
if cmp -s "$work/earlier.xlsx" "$disk/demo.xlsx"; then
  pass "the existing workbook is kept as it was"
else
  fail "the existing workbook was changed"
fi
rm -f "$disk/demo.xlsx"

leave_room $((3 * (all_rows + data)))
convert
status=$?
if [[ $status == 0 ]] && problem=$($compare_files xlsx "$work/native.xlsx" "$disk/demo.xlsx" 2>&1); then
  pass "with room for it all, the workbook is the native build's"
else
  fail "with room for it all: exit $status, $(head -c 300 "$work/err") ${problem:-}"
fi

wine_finish
