#!/usr/bin/env python3
"""Fails on an include that runs back up the layers of the source tree.

The folders of conversion/ follow the data's way, from the bottom up: a file
includes only headers of its own folder or of one before it. Above the core,
each layer includes only the layers before it: the core and the exports
never include the application layer or a face.

Usage: check_includes.py SOURCE_ROOT
"""

import pathlib
import re
import sys

# The folders of conversion/, the bottom first.
CONVERSION_STEPS = [
    "processor",    # what this processor can run; the fast paths' choice
    "job",          # what one conversion is asked, reads and writes through, reports
    "input",        # reading the waveform file and the values its header gives
    "number_text",  # numbers as text
    "table",        # the tables' rows
    "output",       # writing a record in blocks to its output; the CSV tables
    "pipeline",     # one conversion from the input file to the output
]

# The layers of the tree, the bottom first; the faces share the top one.
LAYERS = [
    ["conversion"],
    ["export"],
    ["application"],
    ["cli", "python", "app", "converter_window", "framework"],
]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = {".h", ".hpp", ".c", ".cc", ".cpp"}


def layer_of(top):
    for index, folders in enumerate(LAYERS):
        if top in folders:
            return index
    return None


def step_of(parts):
    """The conversion/ folder a path (split in parts) is in, as an index."""
    if len(parts) < 3 or parts[0] != "conversion":
        return None
    return CONVERSION_STEPS.index(parts[1]) if parts[1] in CONVERSION_STEPS else -1


def faults_of(root, path):
    source = path.relative_to(root).parts
    layer = layer_of(source[0])
    step = step_of(source)
    faults = []
    text = path.read_text(encoding="utf-8", errors="replace")
    for number, line in enumerate(text.splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        target = pathlib.PurePosixPath(match.group(1)).parts
        where = f"{'/'.join(source)}:{number}: {match.group(1)}"
        target_layer = layer_of(target[0])
        if target_layer is not None and target_layer > layer:
            faults.append(f"{where}: {source[0]}/ includes {target[0]}/, a layer above it")
        if step is None:
            continue
        target_step = step_of(target)
        if step == -1:
            faults.append(f"{where}: conversion/{source[1]}/ is not in the order of "
                          "conversion/'s folders (tests/layout/check_includes.py)")
        elif target_step == -1:
            faults.append(f"{where}: conversion/{target[1]}/ is not in the order of "
                          "conversion/'s folders (tests/layout/check_includes.py)")
        elif target_step is not None and target_step > step:
            faults.append(f"{where}: conversion/{source[1]}/ includes "
                          f"conversion/{target[1]}/, which comes after it")
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root = pathlib.Path(sys.argv[1]).resolve()
    checked = [folder for folders in LAYERS[:-1] for folder in folders]
    faults = []
    for folder in checked:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in SOURCES and path.is_file():
                faults.extend(faults_of(root, path))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
