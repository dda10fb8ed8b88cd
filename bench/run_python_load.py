#!/usr/bin/python3
"""korvane.load on the largest 16- and 32-bit inputs (268435456 sample bytes)
against the same work by hand in NumPy, against korvane's NumPy-only twin
(what load does with KORVANE_PURE_PYTHON=1), against np.load of the capture's npz
export, and against pandas.read_csv of its plain csv; then the peak RSS of a
load counted from before the call, and the RSS over a thousand loads.

    bench/run_python_load.py [RUNS] [WORKDIR]

RUNS (default 5) runs of each, interleaved (korvane, NumPy, np.load, korvane,
...), all from the page cache (one untimed run of each first); the medians
are printed. The inputs are /work/benchdata/w16.wfm and w32.wfm where they
exist (left there), else they are made in WORKDIR with make-large-wave, as
bench/run_largest.sh makes them. The npz files are made in WORKDIR by
korvane-convert and removed at the end.

pandas.read_csv of the largest input's csv (134 million rows, about 3.5 GB)
would take minutes per run: it is timed on a csv of the first 8388608
samples of the 16-bit input instead, against korvane.load of the same
window (start=0, stop=8388608), and the script says so.

Each peak RSS is measured in a fresh interpreter: its high-water mark
(VmHWM) after the call, minus its resident size just before it, against
the arrays' size plus 64 MiB.
"""

import json
import os
import pathlib
import statistics
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
BUILD = ROOT / "build" / "native"
sys.path.insert(0, str(BUILD / "python"))
CONVERTER = BUILD / "cli" / "korvane-convert"
MAKE_LARGE_WAVE = BUILD / "tools" / "make-large-wave"
SAMPLE_BYTES = 268435456
CSV_SAMPLES = 8388608
LOADS_FOR_RSS = 1000

import numpy as np  # noqa: E402

import korvane  # noqa: E402
from korvane import _pure  # noqa: E402


def input_of(bits, work):
    shared = pathlib.Path(f"/work/benchdata/w{bits}.wfm")
    if shared.exists():
        return shared
    made = work / f"w{bits}.wfm"
    if not made.exists():
        subprocess.run([str(MAKE_LARGE_WAVE), str(made), str(SAMPLE_BYTES), str(bits)], check=True)
    return made


def by_hand(path, bits, time_step, amplitude_step):
    """What a user would write: the samples at offset 200, the times
    i x step, the amplitudes scaled as the legacy table scales them (32-bit
    samples through float first) and stored as float32."""
    raw = np.fromfile(path, dtype="<i4" if bits == 32 else "<i2", offset=200)
    times = np.arange(len(raw), dtype=np.float64) * time_step
    widened = raw.astype(np.float32).astype(np.float64) if bits == 32 else raw.astype(np.float64)
    amplitudes = (widened * amplitude_step).astype(np.float32)
    return times, amplitudes


def from_npz(path):
    with np.load(path) as archive:
        return archive["time"], archive["amplitude"]


def median_seconds(calls, runs):
    """calls: name -> function. Interleaved runs after one untimed each."""
    for call in calls.values():
        call()
    taken = {name: [] for name in calls}
    for _ in range(runs):
        for name, call in calls.items():
            start = time.perf_counter()
            result = call()
            taken[name].append(time.perf_counter() - start)
            del result
    return {name: statistics.median(values) for name, values in taken.items()}


# The peak is the memory's high-water mark (VmHWM), which starts anew with
# the interpreter's own memory; getrusage's ru_maxrss would carry this
# process's peak over through fork.
PEAK_PROGRAM = """
import sys
sys.path.insert(0, sys.argv[1])
import numpy, korvane
def resident():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * 4096
before = resident()
capture = korvane.load(sys.argv[2], start=int(sys.argv[3]) if sys.argv[3] != "-" else None)
with open("/proc/self/status") as status:
    peak = next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmHWM:"))
print(before, peak, capture.time.nbytes + capture.amplitude.nbytes)
"""


def peak_rss(path, start=None):
    done = subprocess.run([sys.executable, "-c", PEAK_PROGRAM, str(BUILD / "python"), str(path),
                           "-" if start is None else str(start)],
                          capture_output=True, text=True, check=True)
    before, peak, arrays = map(int, done.stdout.split())
    return peak - before, arrays


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * 4096


def mib(count):
    return f"{count / 2**20:.1f} MiB"


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    work = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else
                        os.environ.get("TMPDIR", "/tmp") + "/korvane-bench-python")
    work.mkdir(parents=True, exist_ok=True)
    made = []
    try:
        print(f"== korvane.load against NumPy by hand and np.load of the npz, median of {runs}")
        for bits in (16, 32):
            path = input_of(bits, work)
            fields = korvane._korvane.describe(str(path), False)
            npz = work / f"w{bits}.npz"
            subprocess.run([str(CONVERTER), "-q", "-f", "npz", "--overwrite", "-o", str(npz),
                            str(path)], check=True)
            made.append(npz)
            check = korvane.load(path)
            hand = by_hand(path, bits, fields["time_step"], fields["amplitude_step"])
            pure = _pure.load(bytes(path), False, None, None)
            same, pure_same = (
                all((a.view(f"u{a.itemsize}") == b.view(f"u{a.itemsize}")).all()
                    for a, b in zip((check.time, check.amplitude), other))
                for other in (hand, (pure["time"], pure["amplitude"])))
            count = len(check)
            del check, hand, pure
            medians = median_seconds({
                "korvane.load": lambda: korvane.load(path),
                "numpy by hand": lambda: by_hand(path, bits, fields["time_step"],
                                                 fields["amplitude_step"]),
                "pure NumPy": lambda: _pure.load(bytes(path), False, None, None),
                "np.load(npz)": lambda: from_npz(npz),
            }, runs)
            base = medians["korvane.load"]
            print(f"{bits}-bit, {count} samples (the same bits by hand: {same}, "
                  f"from the pure NumPy twin: {pure_same}):")
            for name, seconds in medians.items():
                print(f"  {name:14s} {seconds * 1e3:9.1f} ms  {seconds / base:5.2f} x korvane.load")

        print(f"== korvane.load against pandas.read_csv of the plain csv: the first "
              f"{CSV_SAMPLES} samples of the 16-bit input (the whole csv would take minutes "
              f"per run), median of {runs}")
        import pandas as pd

        path = input_of(16, work)
        window = work / "w16-window.wfm"
        with open(path, "rb") as source, open(window, "wb") as out:
            out.write(source.read(200 + 2 * CSV_SAMPLES))
        csv = work / "w16-window.csv"
        subprocess.run([str(CONVERTER), "-q", "-f", "csv", "--overwrite", "-o", str(csv),
                        str(window)], check=True)
        made += [window, csv]
        column = korvane.load(window).to_pandas().columns[1]
        medians = median_seconds({
            "korvane.load": lambda: korvane.load(path, start=0, stop=CSV_SAMPLES),
            "load+to_pandas": lambda: korvane.load(path, start=0, stop=CSV_SAMPLES).to_pandas(),
            "pd.read_csv": lambda: pd.read_csv(csv, dtype={"time_s": "float64",
                                                           column: "float32"},
                                               float_precision="round_trip"),
        }, runs)
        base = medians["korvane.load"]
        for name, seconds in medians.items():
            print(f"  {name:14s} {seconds * 1e3:9.1f} ms  {seconds / base:5.2f} x korvane.load")

        print("== peak RSS of one load beyond the resident size before it, fresh interpreter")
        for bits in (16, 32):
            path = input_of(bits, work)
            grown, arrays = peak_rss(path)
            print(f"  {bits}-bit whole record: +{mib(grown)} for {mib(arrays)} of arrays: "
                  f"{mib(grown - arrays)} beyond them (goal <= 64 MiB)")
        grown, arrays = peak_rss(input_of(32, work), start=-(1 << 20))
        print(f"  32-bit, the last 1048576 samples: +{mib(grown)} for {mib(arrays)} of arrays: "
              f"{mib(grown - arrays)} beyond them")

        print(f"== resident size over {LOADS_FOR_RSS} loads of 1048576 samples of the 32-bit input")
        path = input_of(32, work)
        samples = []
        for index in range(LOADS_FOR_RSS):
            capture = korvane.load(path, start=index * 4096, stop=index * 4096 + (1 << 20))
            del capture
            if index % 100 == 0 or index == LOADS_FOR_RSS - 1:
                samples.append((index + 1, resident_bytes()))
        for loads, resident in samples:
            print(f"  after {loads:4d} loads: {mib(resident)}")
        print(f"  growth from load 1 to load {LOADS_FOR_RSS}: "
              f"{mib(samples[-1][1] - samples[0][1])}")
        print(json.dumps({"python": sys.version.split()[0], "numpy": np.__version__,
                          "pandas": pd.__version__, "cpus": os.cpu_count()}))
    finally:
        for path in made:
            path.unlink(missing_ok=True)


if __name__ == "__main__":
    main()
