#!/usr/bin/env bash
# The Python package as its users get it: pip installs it into a fresh venv
# of Debian's interpreter (no network, so no build isolation and no index),
# the venv's python imports it and converts the demo from another folder,
# pip wheel makes a wheel of it, and mypy --strict checks the installed
# package and an example of its use. Run by scripts/test.sh.
set -euo pipefail
trap 'echo "check_package.sh: line $LINENO failed: $BASH_COMMAND" >&2' ERR
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A copy of the sources, so that the build pip runs leaves the tree as it was.
mkdir "$work/src"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  xargs -0 cp --parents -t "$work/src")

/usr/bin/python3 -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" install -q --no-build-isolation --no-index "$work/src"
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && "$work/venv/bin/python" - "$root/samples/demo.wfm" <<'PYTHON'
import sys

import korvane

assert korvane.__file__.startswith(sys.prefix), korvane.__file__
assert korvane._backend.compiled is not None, korvane._backend.why_pure
capture = korvane.load(sys.argv[1])
assert len(capture) == 2000 and capture.settings["Sample Count"]["value"] == 2000
for name in ("demo.npz", "demo.mat", "demo.wav", "demo.xlsx"):  # the writer modules too
    korvane.convert(sys.argv[1], name)
print("korvane", korvane.__version__, "in a venv:", capture)
PYTHON
)

"$work/venv/bin/pip" wheel -q --no-build-isolation --no-index --no-deps -w "$work/wheels" \
  "$work/src"
wheel=$(ls "$work"/wheels/korvane-*.whl)
listing=$(/usr/bin/python3 -m zipfile -l "$wheel")
for member in korvane/_korvane.cpython korvane/_korvane.pyi korvane/py.typed \
              korvane/korvane-xlsx.so korvane/_version.py; do
  grep -q "$member" <<<"$listing" || { echo "check_package.sh: $wheel lacks $member" >&2; exit 1; }
done
echo "wheel: $(basename "$wheel")"

mypy --strict --python-executable "$work/venv/bin/python" -p korvane
mypy --strict --python-executable "$work/venv/bin/python" "$root/tests/python/typed_example.py"
