#!/usr/bin/env bash
# Remakes the README's pictures in docs/images/ from a build whose tests have
# run (scripts/test.sh, or the ctest tests formats.readers and formats.exports
# and tests/windows/run_wine_tests.sh): the dialog with its "OK" box, the
# workbook's chart page as LibreOffice prints it and PulseView with the demo
# are the screenshots those tests keep; the SVG plot of the demo and the
# terminal's progress bar are made here. Each PNG is cut down to a palette
# (pngquant) and recompressed (optipng), so the repository stays small.
#   scripts/update-pictures.sh [NATIVE_BUILD] [WINDOWS_BUILD]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/failed-command.sh"
cd "$(dirname "$0")/.."
native=${1:-build/native}
windows=${2:-build/windows-x64}
images=docs/images
converter=$native/cli/korvane-convert
mkdir -p "$images"

for tool in pngquant optipng tmux; do
  command -v "$tool" >/dev/null || { echo "update-pictures: $tool is needed (apt-get install $tool)" >&2; exit 1; }
done

keep_png() {  # SOURCE NAME [CROP...]: the screenshot, cropped and made small, as docs/images/NAME
  local source=$1 target=$images/$2
  shift 2
  if [[ ! -f $source ]]; then
    echo "update-pictures: $source is missing: run the test that takes it first" >&2
    exit 1
  fi
  convert "$source" "$@" +repage "$target.full.png"
  pngquant --force --strip --quality 60-90 --output "$target" -- "$target.full.png"
  rm -f "$target.full.png"
  optipng -quiet -o5 "$target"
  echo "$target ($(wc -c <"$target") bytes) from $source"
}

# The screen's empty parts cut away: the page around the chart, the black
# root window around the dialogs and PulseView's window.
keep_png "$windows/screenshots/convert-6-result.png" dialog.png -bordercolor black -border 1 -trim
keep_png "$native/screenshots/formats/demo-chart.png" workbook-chart.png -trim -bordercolor white -border 8
keep_png "$native/screenshots/formats/demo-pulseview.png" pulseview.png -bordercolor black -border 1 -trim

"$converter" --plot "$images/demo-plot.svg" samples/demo.wfm
echo "$images/demo-plot.svg ($(wc -c <"$images/demo-plot.svg") bytes)"

# The progress bar as a terminal shows it: korvane-convert in a tmux pane of
# 100 columns, a capture half-way through a large input and one at its end.
work=$(mktemp -d)
trap 'tmux kill-session -t korvane-pictures 2>/dev/null || true; rm -rf "$work"' EXIT
"$native/tools/make-large-wave" "$work/cap1.wfm" 268435456 16 >/dev/null
# The pane's command leaves the file "ended" once the converter has ended.
tmux new-session -d -s korvane-pictures -x 100 -y 6 \
  "cd '$work' && '$(realpath "$converter")' cap1.wfm -o cap1.csv; touch ended; sleep 30"
pane() { tmux capture-pane -p -t korvane-pictures | sed '/^$/d'; }
# Half-way: the first line whose bar is past a third.
running=
for _ in $(seq 1 600); do
  running=$(pane)
  [[ $running =~ \ ([4-9][0-9])% ]] && break
  [[ -e $work/ended ]] && break
  sleep 0.1
done
for _ in $(seq 1 600); do
  [[ -e $work/ended ]] && break
  sleep 0.1
done
[[ -e $work/ended ]] || { echo "update-pictures: the converter in tmux did not end within a minute" >&2; exit 1; }
finished=$(pane)
{
  echo '$ korvane-convert cap1.wfm -o cap1.csv'
  echo "$running" | tail -n 1
  echo
  echo '$ korvane-convert cap1.wfm -o cap1.csv   # when it ends'
  echo "$finished" | tail -n 1
} >"$images/terminal-progress.txt"
echo "$images/terminal-progress.txt:"
cat "$images/terminal-progress.txt"

# The README shows that text between its two terminal-progress markers.
python3 - "$images/terminal-progress.txt" README.md <<'PY'
import re, sys
block = "".join("    " + line if line.strip() else line for line in open(sys.argv[1], encoding="utf-8"))
readme = open(sys.argv[2], encoding="utf-8").read()
readme = re.sub(r"(<!-- terminal-progress -->\n).*?(<!-- /terminal-progress -->)",
                lambda m: m.group(1) + "\n" + block + "\n" + m.group(2), readme, flags=re.S)
open(sys.argv[2], "w", encoding="utf-8").write(readme)
PY
