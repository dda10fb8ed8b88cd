#!/usr/bin/python3
"""The csv and xlsx outputs of korvane-convert read by the programs people
use: pandas reads the plain table back bit for bit; openpyxl reads the
workbook's cell types, frozen header, sheets and chart series; LibreOffice
opens each workbook headless, converts its sheets to CSV (compared with the
values) and its chart to PDF, which pdftoppm turns into PNG pictures kept in
PICTURE_DIR to be looked at.

    formats_check.py KORVANE_CONVERT DEMO_WFM PICTURE_DIR

Exits 0 when every check passes, 1 otherwise, 77 when pandas, openpyxl,
LibreOffice or pdftoppm is missing.
"""
import csv
import math
import os
import shutil
import subprocess
import sys
import tempfile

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
    settings = {row[0]: row[1] for row in book["Settings"].iter_rows(values_only=True)}
    check(settings.get("Sample Count") == str(samples), "Settings: sample count")
    check(settings.get("Record Length", "").endswith(" Points"), "Settings: table wording")
    check(settings.get("Format Version") == "1", "Settings: format version")
    check(settings.get("Converter") == "korvane-convert " + CONVERTER_VERSION,
          "Settings: converter %r against --version %r" % (settings.get("Converter"),
                                                            CONVERTER_VERSION))
    data = book["Data"]
    check(data.freeze_panes == "A2", "Data: frozen header (%s)" % data.freeze_panes)
    header = [c.value for c in next(data.iter_rows(max_row=1))]
    rows = list(data.iter_rows(min_row=2, values_only=False))
    check(all(c.data_type == "n" for c in rows[0] + rows[-1]), "Data: numeric cells")
    values = np.array([[c.value for c in row] for row in rows], dtype=np.float64)
    chart = book.chartsheets[0]._charts[0]
    refs = [s.yVal.numRef.f for s in chart.series]
    if not summarised:
        check(header == ["Time (s)", "Voltage (V)"], "Data header %s" % header)
        check(len(rows) == samples, "one row per sample")
        check(np.allclose(values[:, 0], times, rtol=1e-15, atol=0), "Data: times")
        check(np.array_equal(values[:, 1].astype(np.float32), volts), "Data: amplitudes exact")
        check(refs == ["'Chart Data'!$B$2:$B$%d" % (samples + 1)], "chart series %s" % refs)
    else:
        per = -(-samples // max_rows)
        buckets = -(-samples // per)
        check(header == ["Time (s)", "Voltage min (V)", "Voltage max (V)", "Voltage mean (V)"],
              "summary header %s" % header)
        check(len(rows) == buckets and len(rows) <= SHEET_ROWS, "summary rows %d" % len(rows))
        check(settings.get("Summarised", "").startswith("%d samples per row" % per),
              "Settings: samples per row (%s)" % settings.get("Summarised"))
        low, high, mean = values[:, 1], values[:, 2], values[:, 3]
        check(bool(np.all(low <= mean) and np.all(mean <= high)), "min <= mean <= max")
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


def libre_office(work, outdir, target, files):
    profile = "file://" + os.path.join(work, "lo-profile")
    subprocess.run([SOFFICE, "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                    target, "--outdir", outdir] + files, capture_output=True, check=True,
                   timeout=600)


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
