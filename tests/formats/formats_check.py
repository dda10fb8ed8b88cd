#!/usr/bin/python3
"""The csv and xlsx outputs of korvane-convert read by the programs people
use: pandas reads the plain table back bit for bit; openpyxl reads the
workbook's cell types, frozen header, sheets and chart series; LibreOffice
opens each workbook headless, converts its sheets to CSV (compared with the
values) and its chart to PDF, which pdftoppm turns into PNG pictures kept in
PICTURE_DIR to be looked at. Headers whose time or amplitude step is NaN or
infinite give workbooks that both read, with empty cells exactly where the
plain csv writes nan or inf.

    formats_check.py KORVANE_CONVERT DEMO_WFM PICTURE_DIR

Exits 0 when every check passes, 1 otherwise, 77 when pandas, openpyxl,
LibreOffice or pdftoppm is missing.
"""
import csv
import math
import os
import re
import shutil
import subprocess
import struct
import sys
import tempfile
import zipfile

try:
    import numpy as np
    import openpyxl
    import pandas as pd
except ImportError as missing:
    print("SKIP: %s" % missing)
    sys.exit(77)
SOFFICE = shutil.which("soffice")
PDFTOPPM = shutil.which("pdftoppm")
if SOFFICE is None or PDFTOPPM is None:
    print("SKIP: LibreOffice (soffice) or pdftoppm is not installed")
    sys.exit(77)

SHEET_ROWS = 1048575
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL " + what)


def run(program, *arguments):
    done = subprocess.run([program] + list(arguments), capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit("korvane-convert %s failed: %s" % (" ".join(arguments), done.stderr))


def read_plain(path):
    kinds = {"time_s": "float64"}
    header = open(path).readline().strip().split(",")
    for name in header[1:]:
        kinds[name] = "float64" if name.endswith("_mean") else "float32"
    return pd.read_csv(path, dtype=kinds, float_precision="round_trip")


def exact_texts(path):
    """Each column parsed by Python itself (correctly rounded), to hold
    pandas' numbers against."""
    with open(path) as f:
        rows = list(csv.reader(f))
    return rows[0], [[float(v) for v in row] for row in rows[1:]]


def check_plain_csv(program, wave, work):
    out = os.path.join(work, "plain.csv")
    run(program, "-f", "csv", wave, "-o", out)
    frame = read_plain(out)
    header, exact = exact_texts(out)
    check(header == ["time_s", "voltage_V"], "plain header %s" % header)
    times = frame["time_s"].to_numpy()
    volts = frame["voltage_V"].to_numpy()
    check(times.dtype == np.float64 and volts.dtype == np.float32, "pandas dtypes")
    check(np.array_equal(times, np.array([r[0] for r in exact])), "time_s read back bit for bit")
    check(np.array_equal(volts, np.array([r[1] for r in exact], dtype=np.float32)),
          "voltage_V read back bit for bit")
    # The time of row i is i x the time step, exactly.
    check(np.array_equal(times, np.arange(len(times), dtype=np.float64) * times[1]),
          "time_s is i x step")
    # The same values the legacy table prints to 7 digits.
    legacy = os.path.join(work, "legacy.csv")
    run(program, wave, "-o", legacy)
    with open(legacy) as f:
        table = [row for row in csv.reader(f)][1:]
    legacy_times = np.array([float(row[3]) for row in table])
    legacy_volts = np.array([float(row[4]) for row in table])
    check(len(table) == len(frame), "as many rows as the legacy table")
    check(np.allclose(times, legacy_times, rtol=5e-7, atol=0), "times agree with the legacy table")
    check(np.allclose(volts, legacy_volts, rtol=5e-7, atol=1e-30),
          "amplitudes agree with the legacy table")
    print("plain csv: %d rows read back bit for bit by pandas %s" % (len(frame), pd.__version__))
    return times, volts


def make_long_wave(demo, path, count):
    """A 16-bit capture of count samples: a sine with one-sample spikes that a
    summary must keep."""
    header = bytearray(open(demo, "rb").read()[:200])
    i = np.arange(count)
    samples = (8000 * np.sin(2 * np.pi * i / 200000.0)).astype(np.int16)
    samples[123457] = 32000
    samples[987653] = -32000
    with open(path, "wb") as f:
        f.write(bytes(header))
        f.write(samples.astype("<i2").tobytes())


def check_workbook(path, samples, times, volts, summarised, max_rows=SHEET_ROWS):
    book = openpyxl.load_workbook(path)
    check(book.sheetnames == ["Chart", "Settings", "Data", "Chart Data"],
          "sheets %s" % book.sheetnames)
    check(book.active is not None and book.active.title == "Chart", "the chart opens first")
    rows_of_settings = {row[0]: row[1:] for row in book["Settings"].iter_rows(values_only=True)}
    settings = {label: row[0] for label, row in rows_of_settings.items()}
    # Numbers as numbers, their units beside them.
    check(settings.get("Sample Count") == samples, "Settings: sample count")
    check(rows_of_settings.get("Record Length", [None])[:2] == (2000, "Points"),
          "Settings: record length and its unit %s" % (rows_of_settings.get("Record Length"),))
    check(settings.get("Horizontal Scale") == 0.0002, "Settings: the float field's shortest text")
    check(settings.get("Format Version") == "1", "Settings: format version")
    check(settings.get("Converter") == "korvane-convert " + CONVERTER_VERSION,
          "Settings: converter %r against --version %r" % (settings.get("Converter"),
                                                            CONVERTER_VERSION))
    data = book["Data"]
    check(data.freeze_panes == "A2", "Data: frozen header (%s)" % data.freeze_panes)
    header = [c.value for c in next(data.iter_rows(max_row=1))]
    rows = list(data.iter_rows(min_row=2, values_only=False))
    check(all(c.data_type == "n" for c in rows[0] + rows[-1]), "Data: numeric cells")
    check(all(c.number_format == "General" for c in rows[1] + rows[-1]),
          "Data: shown as the csv, %s" % [c.number_format for c in rows[1]])
    values = np.array([[c.value for c in row] for row in rows], dtype=np.float64)
    chart = book.chartsheets[0]._charts[0]
    refs = [s.yVal.numRef.f for s in chart.series]
    # The axes cross at zero; their labels belong at the plot area's edges,
    # not across a trace that swings both ways.
    check((chart.x_axis.tickLblPos, chart.y_axis.tickLblPos) == ("low", "low"),
          "axis labels at the low edges (%s, %s)" % (chart.x_axis.tickLblPos,
                                                     chart.y_axis.tickLblPos))
    # The time axis ends where the data ends.
    check(chart.x_axis.scaling.max == times[-1], "time axis up to %r, the last time %r" % (
        chart.x_axis.scaling.max, times[-1]))
    if not summarised:
        check(header == ["time_s", "voltage_V"], "Data header %s" % header)
        check(len(rows) == samples, "one row per sample")
        check(np.allclose(values[:, 0], times, rtol=1e-15, atol=0), "Data: times")
        check(np.array_equal(values[:, 1].astype(np.float32), volts), "Data: amplitudes exact")
        check(refs == ["'Chart Data'!$B$2:$B$%d" % (samples + 1)], "chart series %s" % refs)
    else:
        per = -(-samples // max_rows)
        buckets = -(-samples // per)
        check(header == ["time_s", "voltage_V_min", "voltage_V_max", "voltage_V_mean"],
              "summary header %s" % header)
        check(len(rows) == buckets and len(rows) <= SHEET_ROWS, "summary rows %d" % len(rows))
        check(settings.get("Summarised", "").startswith("%d samples per row" % per),
              "Settings: samples per row (%s)" % settings.get("Summarised"))
        # Minimum and maximum are floats (their cells the floats' shortest
        # texts, as in the csv), the mean a double of which the cell holds
        # 16 digits: it may fall below the minimum of a bucket of equal
        # samples in the 17th.
        low, high, mean = values[:, 1], values[:, 2], values[:, 3]
        as_floats = lambda column: column.astype(np.float32).astype(np.float64)
        within = lambda a, b: (a <= b) | np.isclose(a, b, rtol=1e-15, atol=0)
        check(bool(np.all(within(as_floats(low), mean)) and np.all(within(mean, as_floats(high)))),
              "min <= mean <= max")
        check(np.allclose(values[:, 0], times[::per], rtol=1e-15, atol=0), "first times")
        check(np.array_equal(high.astype(np.float32), volts.reshape(-1, per).max(axis=1))
              if samples % per == 0 else True, "maxima")
        check(high.max() == volts.max() and low.min() == volts.min(), "the spikes are kept")
        check(len(refs) == 2 and all(r.startswith("'Chart Data'!") for r in refs),
              "two chart series %s" % refs)
    points = book["Chart Data"].max_row - 1
    check(0 < points <= 2000, "chart points %d" % points)
    print("%s: %d data rows, chart of %d points, series %s" % (os.path.basename(path), len(rows),
                                                               points, refs))
    return values


# Headers whose time step or amplitude step is NaN or infinite, or gives
# times too large for a cell: the fields
# they come from (horizontal and vertical scale) and the values given them.
HORIZONTAL_SCALE, VERTICAL_SCALE, RECORD_LENGTH = 104, 112, 20
NAN, INF = float("nan"), float("inf")
UNUSUAL_HEADERS = [
    ("time-nan", NAN, None), ("time-inf", INF, None), ("time-minus-inf", -INF, None),
    ("amplitude-nan", None, NAN), ("amplitude-inf", None, INF),
    ("amplitude-minus-inf", None, -INF),
    ("both-nan", NAN, NAN), ("both-inf", INF, -INF), ("both-minus-inf", -INF, INF),
    # A record length of 1 makes the step 1e306: finite times up to 1.79e308
    # (past the largest number a cell holds), then infinite ones.
    ("time-past-a-sheet", 1e305, None, 1),
]
# The largest magnitude a cell holds; the workbook leaves larger values out.
LARGEST_CELL_NUMBER = 9.99999999999999e307
UNUSUAL_ROWS = "100"  # the demo's 2000 samples in buckets of 20


def check_workbook_texts(book, plain):
    """The Data sheet's amplitude cells hold the plain csv's texts: the
    shortest that read back to the same float."""
    with open(plain) as f:
        wanted = [row[1] for row in list(csv.reader(f))[1:]]
    with zipfile.ZipFile(book) as archive:
        sheet = archive.read("xl/worksheets/sheet2.xml").decode()
    stored = re.findall(r'<c r="B(\d+)"[^>]*><v>([^<]*)</v>', sheet)
    shown = [text.replace("E", "e").replace("e-0", "e-").replace("e+0", "e+") for _, text in stored]
    csv_texts = [text.replace("e-0", "e-").replace("e+0", "e+") for text in wanted]
    bad = [(i, a, b) for i, (a, b) in enumerate(zip(shown, csv_texts)) if a != b]
    check(len(shown) == len(csv_texts) and not bad,
          "Data: amplitude texts as the csv's, first difference %s" % bad[:1])


def make_unusual_wave(demo, path, time_scale, vertical_scale, record_length=None):
    data = bytearray(open(demo, "rb").read())
    if record_length is not None:
        struct.pack_into("<i", data, RECORD_LENGTH, record_length)
    for offset, value in ((HORIZONTAL_SCALE, time_scale), (VERTICAL_SCALE, vertical_scale)):
        if value is not None:
            data[offset:offset + 8] = struct.pack("<d", value)
    open(path, "wb").write(bytes(data))


def plain_rows(path):
    """The plain table's values as Python floats (it writes nan and inf)."""
    with open(path) as f:
        return [[float(v) for v in row] for row in list(csv.reader(f))[1:]]


def same_value(cell, expected, single):
    """A cell holds a finite value as its number and anything else as
    nothing; amplitudes (single) are the plain table's floats exactly, times
    and means agree to the 15 digits LibreOffice shows."""
    if not abs(expected) <= LARGEST_CELL_NUMBER:
        return cell is None
    if not isinstance(cell, (int, float)):
        return False
    if single:
        return np.float32(cell) == np.float32(expected)
    return math.isclose(cell, expected, rel_tol=1e-14, abs_tol=0)


def same_row(cells, expected):
    """cells against a row of the plain table: time, then one amplitude or
    minimum, maximum (floats) and mean (a double)."""
    singles = [False, True] if len(expected) == 2 else [False, True, True, False]
    return len(cells) == len(expected) and all(map(same_value, cells, expected, singles))


def check_unusual_workbook(path, name, plain, legacy_settings):
    with zipfile.ZipFile(path) as archive:
        for member in archive.namelist():
            if member.startswith("xl/worksheets/"):
                xml = archive.read(member).decode()
                check(re.search(r"<v>[^<]*(NAN|INF|nan|inf)", xml) is None,
                      "%s: %s holds no NaN or infinity as a number" % (name, member))
    try:
        book = openpyxl.load_workbook(path)
    except Exception as refused:  # openpyxl refuses NAN and INF as numbers
        check(False, "%s: openpyxl refused it: %s" % (name, refused))
        return None
    rows = [list(r) for r in book["Data"].iter_rows(min_row=2, values_only=True)]
    check(len(rows) == len(plain), "%s: %d Data rows for %d plain rows" % (name, len(rows),
                                                                          len(plain)))
    bad = [(i, row, want) for i, (row, want) in enumerate(zip(rows, plain))
           if not same_row(row, want)]
    check(not bad, "%s: Data row %s" % (name, bad[:1]))
    chart_cells = [c for r in book["Chart Data"].iter_rows(min_row=2, values_only=True) for c in r]
    check(all(c is None or (isinstance(c, (int, float)) and math.isfinite(c)) for c in chart_cells)
          and book["Chart Data"].max_row > 1, "%s: Chart Data finite or empty" % name)
    settings = {row[0]: row[1] for row in book["Settings"].iter_rows(values_only=True)}
    for label in ("Horizontal Scale", "Vertical Scale"):
        value = settings.get(label)
        if isinstance(value, (int, float)):  # a number the table prints to 7 digits
            value = legacy_settings[label] if math.isclose(
                value, float(legacy_settings[label]), rel_tol=1e-6) else value
        check(value == legacy_settings[label],
              "%s: Settings %s %r as the table words it (%r)" % (
                  name, label, settings.get(label), legacy_settings[label]))
    return rows


def check_unusual_headers(program, demo, work):
    """Every header of UNUSUAL_HEADERS, with and without --rows: no
    non-number in a cell, openpyxl and LibreOffice read the workbooks, empty
    cells exactly where the plain csv has NaN or an infinity, and the same
    finite values."""
    folder = os.path.join(work, "unusual")
    os.makedirs(folder)
    books, expected = [], {}
    for name, *fields in UNUSUAL_HEADERS:
        wave = os.path.join(folder, name + ".wfm")
        make_unusual_wave(demo, wave, *fields)
        legacy = os.path.join(folder, name + "-table.csv")
        run(program, wave, "-o", legacy)
        with open(legacy) as f:
            legacy_settings = {row[0]: row[1] for row in csv.reader(f) if row[0]}
        for summary in ([], ["--rows", UNUSUAL_ROWS]):
            label = name + ("-rows" if summary else "")
            plain = os.path.join(folder, label + ".csv")
            book = os.path.join(folder, label + ".xlsx")
            run(program, "-f", "csv", *summary, wave, "-o", plain)
            run(program, *summary, wave, "-o", book)
            values = plain_rows(plain)
            if check_unusual_workbook(book, label, values, legacy_settings) is not None:
                books.append(book)
                expected[label] = values
    if not books:  # LibreOffice given no file would wait for one
        return
    lo_dir = os.path.join(work, "unusual-lo")
    libre_office(work, lo_dir,
                 "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                 books)
    for label, values in expected.items():
        shown_path = os.path.join(lo_dir, label + "-Data.csv")
        if not os.path.exists(shown_path):
            check(False, "LibreOffice %s: no Data sheet written" % label)
            continue
        with open(shown_path) as f:
            shown = list(csv.reader(f))[1:]
        # LibreOffice leaves out the trailing rows whose cells are all empty.
        padded = shown + [[""] * len(values[0])] * (len(values) - len(shown))
        bad = [(i, row, want) for i, (row, want) in enumerate(zip(padded, values))
               if not same_row([float(v) if v != "" else None for v in row], want)]
        check(len(shown) <= len(values) and not bad,
              "LibreOffice %s: row %s" % (label, bad[:1]))
    print("unusual headers: %d workbooks read by openpyxl and LibreOffice" % len(books))


# Input names that are no UTF-8, hold a control character or look like a
# formula, the name the workbook stores (decoded with U+FFFD for what XML
# or UTF-8 cannot hold) and the chart's title (a zero-width space keeps a
# leading "=" from being taken for a reference to cells).
UNUSUAL_NAMES = [(b"bad\xff.wfm", "bad\ufffd.wfm", "bad\ufffd.wfm"),
                 (b"c\x01.wfm", "c\ufffd.wfm", "c\ufffd.wfm"),
                 (b"=Sheet1!A1.wfm", "=Sheet1!A1.wfm", "\u200b=Sheet1!A1.wfm")]


def check_unusual_names(program, demo, work):
    """Every part of the workbook of such an input is well-formed XML that
    openpyxl and LibreOffice read, its Settings and chart title give the
    name as it can be written; npz and mat store the name in UTF-8 (with
    U+FFFD for its stray bytes, and the control character as it is)."""
    import json
    import xml.etree.ElementTree as ElementTree
    folder = os.path.join(work, "names")
    os.makedirs(folder)
    books = {}
    for index, (raw, shown, title) in enumerate(UNUSUAL_NAMES):
        wave = os.path.join(os.fsencode(folder), raw)
        shutil.copyfile(demo, wave)
        book = os.path.join(folder, "name%d.xlsx" % index)
        done = subprocess.run([program, "-q", os.fsdecode(wave), "-o", book], capture_output=True,
                              text=True)
        check(done.returncode == 0 and done.stderr == "",
              "%r: converted without a word: %s" % (raw, done.stderr))
        with zipfile.ZipFile(book) as archive:
            for member in archive.namelist():
                if member.endswith((".xml", ".rels")):
                    try:
                        ElementTree.fromstring(archive.read(member))
                    except ElementTree.ParseError as bad:
                        check(False, "%r: %s is not well-formed: %s" % (raw, member, bad))
            chart = archive.read("xl/charts/chart1.xml").decode(errors="replace")
            check(("<a:t>%s</a:t>" % title) in chart and "<c:strRef>" not in chart,
                  "%r: the chart's title" % raw)
        try:
            settings = {row[0]: row[1] for row in
                        openpyxl.load_workbook(book)["Settings"].iter_rows(values_only=True)}
            check(settings.get("File") == shown, "%r: Settings File %r" % (raw, settings.get("File")))
            books[book] = shown
        except Exception as refused:
            check(False, "%r: openpyxl refused it: %s" % (raw, refused))
        stored = raw.decode("utf-8", "replace")
        npz = os.path.join(folder, "name%d.npz" % index)
        run(program, "-f", "npz", os.fsdecode(wave), "-o", npz)
        with np.load(npz) as archive:
            name = json.loads(str(archive["settings"]))["File"]["text"]
        check(name == stored, "%r: npz File %r" % (raw, name))
        try:
            import scipy.io
        except ImportError:
            continue
        mat = os.path.join(folder, "name%d.mat" % index)
        run(program, "-f", "mat", os.fsdecode(wave), "-o", mat)
        name = scipy.io.loadmat(mat)["settings"]["File"][0, 0][0]
        check(name == stored, "%r: mat File %r" % (raw, name))
    if not books:
        return
    lo_dir = os.path.join(work, "names-lo")
    libre_office(work, lo_dir,
                 "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                 list(books))
    for book, shown in books.items():
        settings = os.path.join(lo_dir, os.path.basename(book)[:-5] + "-Settings.csv")
        rows = list(csv.reader(open(settings, encoding="utf-8"))) if os.path.exists(settings) else []
        check(["File", shown] in [row[:2] for row in rows],
              "LibreOffice %s: Settings File" % os.path.basename(book))
    print("unusual names: %d workbooks read by openpyxl and LibreOffice" % len(books))


def libre_office(work, outdir, target, files):
    profile = "file://" + os.path.join(work, "lo-profile")
    done = subprocess.run([SOFFICE, "-env:UserInstallation=" + profile, "--headless",
                           "--convert-to", target, "--outdir", outdir] + files,
                          capture_output=True, text=True, timeout=600)
    if done.returncode != 0:
        raise SystemExit("LibreOffice --convert-to %s ended with status %d: %s%s" %
                         (target, done.returncode, done.stdout, done.stderr))


def main():
    program, demo, picture_dir = sys.argv[1:4]
    global CONVERTER_VERSION
    CONVERTER_VERSION = subprocess.run([program, "--version"], capture_output=True, text=True,
                                       check=True).stdout.split()[-1]
    os.makedirs(picture_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        times, volts = check_plain_csv(program, demo, work)

        small = os.path.join(work, "demo.xlsx")
        run(program, demo, "-o", small)
        small_values = check_workbook(small, len(volts), times, volts, False)
        check_workbook_texts(small, os.path.join(work, "plain.csv"))

        count = SHEET_ROWS + 51201  # past a sheet: summarised by 2
        long_wave = os.path.join(work, "long.wfm")
        make_long_wave(demo, long_wave, count)
        plain_long = os.path.join(work, "long.csv")
        run(program, "-f", "csv", long_wave, "-o", plain_long)
        frame = read_plain(plain_long)
        big = os.path.join(work, "long.xlsx")
        run(program, long_wave, "-f", "xlsx")
        long_times, long_volts = frame["time_s"].to_numpy(), frame["voltage_V"].to_numpy()
        check_workbook(big, count, long_times, long_volts, True)
        # LibreOffice takes minutes over half a million rows: it gets the
        # same input summarised to 20000 rows.
        rows = os.path.join(work, "rows.xlsx")
        run(program, long_wave, "--rows", "20000", "-o", rows)
        rows_values = check_workbook(rows, count, long_times, long_volts, True, 20000)

        check_unusual_headers(program, demo, work)
        check_unusual_names(program, demo, work)

        # LibreOffice: every sheet to CSV (it writes 15 digits), then the
        # chart sheet (page 1) to PDF and PNG.
        csv_dir = os.path.join(work, "lo-csv")
        libre_office(work, csv_dir,
                     "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                     [small, rows])
        for name, expected in (("demo", small_values), ("rows", rows_values)):
            shown = pd.read_csv(os.path.join(csv_dir, name + "-Data.csv")).to_numpy(dtype=np.float64)
            check(shown.shape == expected.shape, "LibreOffice %s: shape %s" % (name, shown.shape))
            if shown.shape == expected.shape:
                check(np.allclose(shown, expected, rtol=1e-14, atol=1e-300),
                      "LibreOffice %s: the values" % name)
            print("LibreOffice read %s.xlsx: %d x %d values" % (name, shown.shape[0], shown.shape[1]))
        pdf_dir = os.path.join(work, "lo-pdf")
        libre_office(work, pdf_dir,
                     'pdf:calc_pdf_Export:{"PageRange":{"type":"string","value":"1"}}',
                     [small, rows])
        for name in ("demo", "rows"):
            pdf = os.path.join(pdf_dir, name + ".pdf")
            check(os.path.exists(pdf), "LibreOffice drew %s.pdf" % name)
            if os.path.exists(pdf):
                subprocess.run([PDFTOPPM, "-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile",
                                pdf, os.path.join(picture_dir, name + "-chart")], check=True)
                print("chart picture: %s" % os.path.join(picture_dir, name + "-chart.png"))
    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
