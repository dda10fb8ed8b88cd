#!/usr/bin/python3
"""Compares one output of the Windows korvane-convert with the native one's.

    compare_format_files.py FORMAT NATIVE_FILE WINDOWS_FILE [--readers]

csv holds no time stamp: its bytes must be equal. The others carry the
conversion time (GenTime in the settings; the zip formats also in their
entries' dates, xlsx in its document properties), so they are compared
through their readers: every time and amplitude bit for bit, the settings
with the conversion time left out, and every other byte that is not a time.
--readers also reads sr with sigrok-cli and xlsx with openpyxl (slower; for
small inputs). Prints the first difference and exits 1 when there is one.
"""
import json
import re
import subprocess
import sys
import zipfile

import numpy as np

# The conversion time as the settings word it ("2027-01-02 13:27"), and as
# a workbook's properties store it ("2027-01-02T13:27:00Z").
TIMES = re.compile(rb'\d{4}-\d\d-\d\d[ T]\d\d:\d\d(:\d\d)?Z?')


# The same in a MAT file's UTF-16 character arrays.
TIMES16 = re.compile(rb'(?:\d\x00){4}-\x00(?:\d\x00){2}-\x00(?:\d\x00){2}[ T]\x00(?:\d\x00){2}:\x00(?:\d\x00){2}')


def masked(data):
    return TIMES16.sub(b'TIME', TIMES.sub(b'TIME', data))


def settings_without_time(text):
    settings = json.loads(text)
    settings.pop('GenTime', None)
    return settings


def same_arrays(what, native, windows):
    if native.dtype != windows.dtype or native.shape != windows.shape:
        return f'{what}: {windows.dtype} {windows.shape}, native {native.dtype} {native.shape}'
    bits = f'u{native.itemsize}'  # compared as bits: NaNs and signed zeros too
    differ = np.flatnonzero(native.view(bits) != windows.view(bits))
    if differ.size:
        i = differ[0]
        return f'{what}[{i}]: {windows[i]!r}, native {native[i]!r} ({differ.size} differ)'
    return None


def compare_csv(native, windows, readers):
    run = subprocess.run(['cmp', native, windows], capture_output=True, text=True)
    return run.stdout.strip() or run.stderr.strip() or None if run.returncode else None


def compare_npz(native, windows, readers):
    a, b = np.load(native), np.load(windows)
    if sorted(a.files) != sorted(b.files):
        return f'arrays {b.files}, native {a.files}'
    for name in ('time', 'amplitude'):
        problem = same_arrays(name, a[name], b[name])
        if problem:
            return problem
    if settings_without_time(str(a['settings'])) != settings_without_time(str(b['settings'])):
        return f'settings differ: {b["settings"]} against {a["settings"]}'
    return None


def compare_zip_entries(native, windows, settings_entry):
    with zipfile.ZipFile(native) as a, zipfile.ZipFile(windows) as b:
        if a.namelist() != b.namelist():
            return f'entries {b.namelist()}, native {a.namelist()}'
        for name in a.namelist():
            data_a, data_b = a.read(name), b.read(name)
            if name == settings_entry:
                if settings_without_time(data_a) != settings_without_time(data_b):
                    return f'{name} differs beyond the conversion time'
            elif masked(data_a) != masked(data_b):
                return f'entry {name} differs'
    return None


def compare_sr(native, windows, readers):
    problem = compare_zip_entries(native, windows, 'settings.json')
    if problem or not readers:
        return problem
    # sigrok's own reading of the session: the samples as it prints them.
    printed = [subprocess.run(['sigrok-cli', '-i', path, '-O', 'csv'], check=True,
                              capture_output=True).stdout for path in (native, windows)]
    if printed[0] != printed[1] or not printed[0]:
        return 'sigrok-cli reads the sessions differently'
    return None


def compare_xlsx(native, windows, readers):
    problem = compare_zip_entries(native, windows, None)
    if problem or not readers:
        return problem
    import openpyxl
    books = [openpyxl.load_workbook(path, read_only=True) for path in (native, windows)]
    if books[0].sheetnames != books[1].sheetnames:
        return f'sheets {books[1].sheetnames}, native {books[0].sheetnames}'
    for sheet in books[0].sheetnames:
        if not hasattr(books[0][sheet], 'iter_rows'):
            continue  # the chart sheet has no cells
        rows = [list(book[sheet].iter_rows(values_only=True)) for book in books]
        for number, (row_a, row_b) in enumerate(zip(*rows), start=1):
            if row_a and row_a[0] == 'GenTime':
                continue
            if row_a != row_b:
                return f'{sheet} row {number}: {row_b}, native {row_a}'
        if len(rows[0]) != len(rows[1]):
            return f'{sheet}: {len(rows[1])} rows, native {len(rows[0])}'
    return None


def compare_mat(native, windows, readers):
    import scipy.io
    files = [scipy.io.loadmat(path, mat_dtype=False) for path in (native, windows)]
    for name in ('time', 'amplitude'):
        problem = same_arrays(name, files[0][name], files[1][name])
        if problem:
            return problem
    fields = [f['settings'][0, 0] for f in files]
    if fields[0].dtype.names != fields[1].dtype.names:
        return f'settings fields {fields[1].dtype.names}, native {fields[0].dtype.names}'
    for field in fields[0].dtype.names:
        if field != 'GenTime' and repr(fields[0][field]) != repr(fields[1][field]):
            return f'settings.{field}: {fields[1][field]!r}, native {fields[0][field]!r}'
    # Level 5 has no time stamp of its own: every other byte is the same.
    with open(native, 'rb') as a, open(windows, 'rb') as b:
        if masked(a.read()) != masked(b.read()):
            return 'the files differ beyond the conversion time'
    return None


def compare_wav(native, windows, readers):
    import soundfile
    # float64 holds every sample exactly: 16- and 32-bit counts, and floats.
    sounds = [soundfile.read(path, dtype='float64', always_2d=False) for path in (native, windows)]
    if sounds[0][1] != sounds[1][1]:
        return f'sample rate {sounds[1][1]}, native {sounds[0][1]}'
    problem = same_arrays('sample', sounds[0][0], sounds[1][0])
    if problem:
        return problem
    # The rest of the file too: the header and the INFO chunk with the
    # settings, whose conversion time is the only thing that may differ.
    with open(native, 'rb') as a, open(windows, 'rb') as b:
        if masked(a.read()) != masked(b.read()):
            return 'the files differ beyond the conversion time'
    return None


def main():
    arguments = [a for a in sys.argv[1:] if a != '--readers']
    readers = '--readers' in sys.argv[1:]
    if len(arguments) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    form, native, windows = arguments
    problem = globals()[f'compare_{form}'](native, windows, readers)
    if problem:
        print(f'{form}: {problem}')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
