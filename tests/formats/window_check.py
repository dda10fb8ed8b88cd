#!/usr/bin/python3
"""Windows of samples (--start, --stop) against slices of the whole
conversion, in every format, read by the programs people use (pandas'
exact csv texts, numpy.load, scipy.io.loadmat, soundfile, openpyxl, the
sigrok session's own chunks): each window's values are bit for bit the
whole conversion's values of the same samples, with the same times. Then
--info's count, --plot, a pipe, and the windows that fail.

    window_check.py KORVANE_CONVERT DEMO_WFM MAKE_LARGE_WAVE

Exits 77 when a reader is missing, 1 when a check failed.
"""
import json
import os
import subprocess
import sys
import tempfile
import zipfile

try:
    import numpy as np
    import openpyxl
    import scipy.io
    import soundfile
except ImportError as missing:
    print("SKIP: %s" % missing)
    sys.exit(77)

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what)


def same_bits(actual, expected, what):
    actual, expected = np.asarray(actual), np.asarray(expected)
    check(actual.dtype == expected.dtype and actual.shape == expected.shape and
          actual.tobytes() == expected.tobytes(),
          "%s: %s%s differs from the slice %s%s" % (what, actual.dtype, actual.shape,
                                                    expected.dtype, expected.shape))


def run(program, *arguments, expect=0):
    done = subprocess.run([program, "-q"] + list(arguments), capture_output=True, text=True)
    check(done.returncode == expect, "%s: exit %d, not %d (%s)" %
          (" ".join(arguments), done.returncode, expect, done.stderr.strip()))
    return done


def bound_options(start, stop):
    options = []
    if start is not None:
        options += ["--start", start]
    if stop is not None:
        options += ["--stop", stop]
    return options


def lines_of(path):
    with open(path, encoding="latin-1") as f:
        return f.read().splitlines()


def sr_amplitudes(path):
    with zipfile.ZipFile(path) as archive:
        chunks = sorted((n for n in archive.namelist() if n.startswith("analog-1-1-")),
                        key=lambda n: int(n.rsplit("-", 1)[1]))
        data = b"".join(archive.read(n) for n in chunks)
        return np.frombuffer(data, dtype="<f4"), json.loads(archive.read("settings.json"))


def sheet_rows(path, sheet):
    book = openpyxl.load_workbook(path, read_only=True)
    rows = [tuple(row) for row in book[sheet].iter_rows(values_only=True)]
    book.close()
    return rows


def read_all(path, form):
    """What a reader gives of an output: a dict of arrays or rows."""
    if form == "table":
        return {"lines": lines_of(path)}
    if form == "csv":
        return {"lines": lines_of(path)}
    if form == "npz":
        with np.load(path) as arrays:
            return {"time": arrays["time"], "amplitude": arrays["amplitude"],
                    "settings": json.loads(str(arrays["settings"]))}
    if form == "mat":
        mat = scipy.io.loadmat(path)
        return {"time": mat["time"].ravel(), "amplitude": mat["amplitude"].ravel()}
    if form in ("wav", "wav-volts"):
        info = soundfile.info(path)
        dtype = "float32" if form == "wav-volts" else (
            "int16" if info.subtype == "PCM_16" else "int32")
        return {"samples": soundfile.read(path, dtype=dtype)[0]}
    if form == "sr":
        amplitudes, settings = sr_amplitudes(path)
        return {"amplitude": amplitudes, "settings": settings}
    if form == "xlsx":
        return {"data": sheet_rows(path, "Data"),
                "settings": {row[0]: row[1] for row in sheet_rows(path, "Settings")}}
    raise ValueError(form)


def compare(form, whole, window, first, stop, count, what):
    if form == "csv":
        check(window["lines"][0] == whole["lines"][0], what + ": header row")
        check(window["lines"][1:] == whole["lines"][1 + first:1 + stop], what + ": rows")
    elif form == "table":
        # Every row's time and amplitude are the whole table's; the labelled
        # rows are the window's first twelve, with the whole record's texts
        # (the conversion minute aside).
        rows = [line.split(",") for line in window["lines"]]
        whole_rows = [line.split(",") for line in whole["lines"]]
        check(rows[0] == whole_rows[0], what + ": title row")
        check(len(rows) == 1 + stop - first, what + ": %d rows" % (len(rows) - 1))
        check([r[3:5] for r in rows[1:]] == [r[3:5] for r in whole_rows[1 + first:1 + stop]],
              what + ": times and amplitudes")
        labelled = min(12, stop - first)
        check([r[:3] for r in rows[2:1 + labelled]] == [r[:3] for r in whole_rows[2:1 + labelled]],
              what + ": labelled rows")
        check(rows[1][0] == "GenTime", what + ": first labelled row")
        check(all(r[:3] == ["", "", ""] for r in rows[13:]), what + ": plain rows after twelve")
    elif form == "xlsx":
        check(window["data"][0] == whole["data"][0], what + ": column titles")
        check(window["data"][1:] == whole["data"][1 + first:1 + stop], what + ": data rows")
        settings = window["settings"]
        check(settings.get("Window Start") == first and settings.get("Window Stop") == stop and
              settings.get("Record Sample Count") == count and
              settings.get("Sample Count") == stop - first,
              "%s: window settings %s" % (what, settings))
        check("Window Start" not in whole["settings"], what + ": no window settings when whole")
    else:
        for key in ("time", "amplitude", "samples"):
            if key in whole:
                same_bits(window[key], whole[key][first:stop], "%s %s" % (what, key))
        if "settings" in window:
            settings = window["settings"]
            check(settings.get("Window Start", {}).get("value") == first and
                  settings.get("Window Stop", {}).get("value") == stop and
                  settings.get("Record Sample Count", {}).get("value") == count and
                  settings["Sample Count"]["value"] == stop - first,
                  "%s: window settings" % what)
            check("Window Start" not in whole["settings"], what + ": no window settings when whole")


FORMS = ["table", "csv", "xlsx", "npz", "mat", "sr", "wav", "wav-volts"]


def convert(program, form, wave, out, *options):
    if form == "wav-volts":
        return run(program, "-f", "wav", "--wav-volts", wave, "-o", out, *options)
    return run(program, "-f", form, wave, "-o", out, *options)


def windows(times):
    """(start text, stop text, first, stop) for a record of these times."""
    count = len(times)
    step = float(times[1])
    # A time a third of a step past a sample, in milliseconds as a user types it.
    late = repr(float(times[count // 3]) * 1e3 + step * 1e3 / 3) + "ms"
    early = repr(float(times[count // 2]) * 1e6) + "us"
    placed = lambda text, unit: int(np.searchsorted(times, float(text[:-len(unit)] + {
        "ms": "e-3", "us": "e-6"}[unit]), side="left"))
    return [
        ("100", "400", 100, 400),
        ("-300", None, count - 300, count),
        (None, "7", 0, 7),
        ("5", "-5", 5, count - 5),
        ("1", "9999999999", 1, count),
        (late, early, placed(late, "ms"), placed(early, "us")),
        (str(count // 7), early, count // 7, placed(early, "us")),
    ]


def check_input(program, wave, work):
    name = os.path.basename(wave)
    whole = {}
    for form in FORMS:
        out = os.path.join(work, "whole-%s.%s" % (form, "wav" if form == "wav-volts" else
                                                  "csv" if form == "table" else form))
        convert(program, form, wave, out)
        whole[form] = read_all(out, form)
    times = whole["npz"]["time"]
    count = len(times)
    for start, stop, first, end in windows(times):
        for form in FORMS:
            what = "%s %s --start %s --stop %s" % (name, form, start, stop)
            extension = {"table": "csv", "wav-volts": "wav"}.get(form, form)
            out = os.path.join(work, "window-%s.%s" % (form, extension))
            if os.path.exists(out):
                os.remove(out)
            convert(program, form, wave, out, *bound_options(start, stop))
            compare(form, whole[form], read_all(out, form), first, end, count, what)
        info = json.loads(run(program, "--info", "--json", wave,
                              *bound_options(start, stop)).stdout)[0]
        check(info["Sample Count"]["value"] == end - first and
              info["First Sample"]["value"] == first, "%s --info count %s, first %s" %
              (name, info["Sample Count"], info.get("First Sample")))
        picture = os.path.join(work, "window.svg")
        if os.path.exists(picture):
            os.remove(picture)
        run(program, "--plot", picture, wave, *bound_options(start, stop))
        svg = open(picture, encoding="utf-8").read()
        check(" %d samples" % (end - first) in svg or (end - first == 1 and " 1 sample" in svg),
              "%s --plot draws the window's %d samples" % (name, end - first))
    return whole


def check_failures(program, demo, w32, work):
    folder = os.path.join(work, "batch")
    os.mkdir(folder)
    # Windows with no sample of the demo's 2000 (1 us apart), and some of
    # the 300001 samples of the other input (2 ns apart).
    for options, reason in (
            (["--start", "2000"], "lies outside its 2000 samples"),
            (["--start", "2500", "--stop", "2600"], "lies outside its 2000 samples"),
            (["--stop", "-2000"], "lies outside its 2000 samples"),
            (["--start", "1500", "--stop", "-600"], "holds none of its 2000 samples"),
            (["--start", "0.1us", "--stop", "0.5us"], "holds none of its 2000 samples")):
        for form in ("table", "csv", "npz", "wav"):
            done = run(program, "-f", form, "-d", folder, demo, w32, *options, expect=1)
            lines = done.stderr.splitlines()
            check(len(lines) == 1 and lines[0].startswith("korvane-convert: " + demo + ": ") and
                  reason in lines[0], "%s %s: one line with the reason: %r" %
                  (form, options, done.stderr))
            made = sorted(os.listdir(folder))
            extension = "csv" if form == "table" else form
            # The batch goes on: the longer input holds the window.
            check(made == ["w32." + extension], "%s %s: outputs %s" % (form, options, made))
            for leftover in made:
                os.remove(os.path.join(folder, leftover))
        run(program, "--info", demo, *options, expect=1)
        picture = os.path.join(work, "failed.svg")
        run(program, "--plot", picture, demo, *options, expect=1)
        check(not os.path.exists(picture), "%s: no picture" % options)
    for bad in ("1.5", "abc", "-1ms", "2min", ""):
        out = os.path.join(work, "bad.csv")
        done = run(program, "-f", "csv", "--start", bad, demo, "-o", out, expect=2)
        check(not os.path.exists(out), "--start %r: no output" % bad)
        check("--start" in done.stderr, "--start %r: the option named: %r" % (bad, done.stderr))


def check_pipe(program, demo, whole, work):
    for form in ("csv", "table", "npz"):
        out = os.path.join(work, "pipe-%s.%s" % (form, "csv" if form == "table" else form))
        with open(demo, "rb") as stream:
            done = subprocess.run([program, "-q", "-f", form, "--start", "-10", "/dev/stdin",
                                   "-o", out], stdin=stream, capture_output=True, text=True)
        check(done.returncode == 0, "pipe %s: %s" % (form, done.stderr))
        compare(form, whole[form], read_all(out, form), 1990, 2000, 2000, "pipe " + form)


def main():
    program, demo, make_large_wave = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as work:
        # 32-bit samples past several blocks of every writer.
        w32 = os.path.join(work, "w32.wfm")
        subprocess.run([make_large_wave, w32, str(4 * 300_001), "32"], check=True,
                       capture_output=True)
        whole_demo = None
        for wave in (demo, w32):
            folder = os.path.join(work, os.path.basename(wave) + ".d")
            os.mkdir(folder)
            got = check_input(program, wave, folder)
            if wave == demo:
                whole_demo = got
        check_failures(program, demo, w32, work)
        check_pipe(program, demo, whole_demo, work)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("windows: every format, --info, --plot, a pipe and the failures as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
