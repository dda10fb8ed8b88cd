#!/usr/bin/python3
"""The binary exports of korvane-convert (npz, sr, and any other format with
a checker here) read by the programs people load them with, every value
compared bit for bit with the converter's own: the time (float64) and
amplitude (float32) of its plain csv table, read back exactly by pandas.

    exports_check.py KORVANE_CONVERT DEMO_WFM MAKE_LARGE_WAVE PICTURE_DIR

Each format's checker is a module export_check_FORMAT.py in this folder with
FORMAT (the --format name), READERS (the programs or Python modules it needs)
and check(context, wave, output, reference); it is run on every input below.
A checker whose readers are missing is skipped with a note; the script exits
77 when every checker was skipped, 1 when a check failed, 0 otherwise.
Pictures (the PulseView screenshot) go to PICTURE_DIR.
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import numpy as np
    import pandas as pd
except ImportError as missing:
    print("SKIP: %s" % missing)
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
# Rows of the long input: enough that every format streams many blocks and
# chunks, few enough for CI.
LONG_ROWS = 10_000_000


class Reference:
    """What the converter itself says an input holds."""

    def __init__(self, wave, times, amplitudes, info):
        self.wave = wave
        self.name = os.path.basename(wave)
        self.times = times
        self.amplitudes = amplitudes
        self.info = info  # --info --json of the input
        # Exactly, as --info prints 7 digits: the time of sample 1 is 1 x step.
        self.time_step = float(times[1]) if len(times) > 1 else None
        self.source = info["Source"]["text"]


class Context:
    def __init__(self, program, make_large_wave, work, picture_dir):
        self.program = program
        self.make_large_wave = make_large_wave
        self.work = work
        self.picture_dir = picture_dir
        self.failures = []

    def check(self, condition, what):
        if not condition:
            self.failures.append(what)
            print("FAIL " + what)
        return condition

    def run(self, *arguments):
        done = subprocess.run([self.program] + list(arguments), capture_output=True)
        if done.returncode != 0:
            raise SystemExit("korvane-convert %s failed: %s" % (" ".join(arguments),
                                                               done.stderr.decode()))
        return done

    def same_bits(self, got, expected, what):
        """Equal dtype, length and bits; names the first differing element."""
        if not self.check(got.dtype == expected.dtype, "%s: dtype %s, expected %s" %
                          (what, got.dtype, expected.dtype)):
            return False
        if not self.check(got.shape == expected.shape, "%s: shape %s, expected %s" %
                          (what, got.shape, expected.shape)):
            return False
        unsigned = {4: np.uint32, 8: np.uint64}[expected.dtype.itemsize]
        differ = np.flatnonzero(got.view(unsigned) != expected.view(unsigned))
        if differ.size:
            i = differ[0]
            return self.check(False, "%s: %d values differ, the first at %d: %r, expected %r" %
                              (what, differ.size, i, got[i], expected[i]))
        return True

    def reference(self, wave):
        table = os.path.join(self.work, os.path.basename(wave) + ".csv")
        self.run("-q", "-f", "csv", "--overwrite", wave, "-o", table)
        frame = pd.read_csv(table, float_precision="round_trip",
                            dtype={"time_s": "float64", "voltage_V": "float32",
                                   "current_A": "float32"})
        os.remove(table)
        info = json.loads(self.run("--info", "--json", wave).stdout)[0]
        return Reference(wave, frame.iloc[:, 0].to_numpy(), frame.iloc[:, 1].to_numpy(), info)

    def settings_agree(self, settings, reference, what):
        """The settings every export stores, against --info and the input."""
        count = len(reference.amplitudes)
        self.check(settings.get("File", {}).get("text") == reference.name, what + ": File")
        self.check(settings.get("Sample Count", {}).get("value") == count, what + ": Sample Count")
        self.check(reference.time_step is None or
                   settings.get("Time Step", {}).get("value") == reference.time_step,
                   what + ": Time Step")
        self.check(settings.get("Samples Truncated", {}).get("value") is False,
                   what + ": Samples Truncated")
        for label in ("Record Length", "Sample Interval", "Trigger Time", "Source",
                      "Vertical Units", "Vertical Scale", "Vertical Offset", "Horizontal Units",
                      "Horizontal Scale", "Probe Atten"):
            self.check(settings.get(label, {}).get("text") == reference.info[label]["text"],
                       "%s: %s %r, --info says %r" % (what, label, settings.get(label),
                                                      reference.info[label]["text"]))


def installed(reader):
    """A program on the PATH, or a Python module that imports."""
    if shutil.which(reader):
        return True
    try:
        __import__(reader)
        return True
    except ImportError:
        return False


def load_checkers():
    sys.dont_write_bytecode = True  # no __pycache__ in the source tree
    sys.path.insert(0, HERE)
    checkers = []
    for path in sorted(glob.glob(os.path.join(HERE, "export_check_*.py"))):
        module = __import__(os.path.splitext(os.path.basename(path))[0])
        missing = [r for r in module.READERS if not installed(r)]
        if missing:
            print("SKIP %s: %s not installed" % (module.FORMAT, ", ".join(missing)))
            continue
        checkers.append(module)
    return checkers


def inputs(context, demo):
    """The demo; a 32-bit input; the long 16-bit one; one whose rate is not a
    whole number of hertz (1 / 3 us)."""
    made = []
    for name, size, bits in (("w32.wfm", 4 * 300_001, "32"), ("long.wfm", 2 * LONG_ROWS, "16")):
        path = os.path.join(context.work, name)
        subprocess.run([context.make_large_wave, path, str(size), bits], check=True,
                       capture_output=True)
        made.append(path)
    # The demo's header with a horizontal scale that makes a 3 us step:
    # span x scale / 50 / record length.
    header = bytearray(open(demo, "rb").read())
    info = json.loads(context.run("--info", "--json", demo).stdout)[0]
    span = info["Span"]["value"]
    length = info["Record Length"]["value"]
    scale = 3e-6 * 50 * length / span
    header[104:112] = np.array([scale], dtype="<f8").tobytes()
    odd = os.path.join(context.work, "odd-rate.wfm")
    open(odd, "wb").write(bytes(header))
    return [demo] + made + [odd]


def main():
    program, demo, make_large_wave, picture_dir = sys.argv[1:5]
    checkers = load_checkers()
    if not checkers:
        print("SKIP: no reader of any binary export is installed")
        return 77
    os.makedirs(picture_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        context = Context(program, make_large_wave, work, picture_dir)
        for wave in inputs(context, demo):
            reference = context.reference(wave)
            for checker in checkers:
                output = os.path.join(work, os.path.splitext(reference.name)[0] + "." +
                                      checker.FORMAT)
                context.run("-q", "-f", checker.FORMAT, wave, "-o", output)
                checker.check(context, wave, output, reference)
                os.remove(output)
            print("%s: %d samples checked in %s" % (reference.name, len(reference.amplitudes),
                                                    ", ".join(c.FORMAT for c in checkers)))
        for checker in checkers:
            if hasattr(checker, "pictures"):
                checker.pictures(context, demo)
    if context.failures:
        print("%d checks failed" % len(context.failures))
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
