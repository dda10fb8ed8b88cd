"""What the tests of the Python package share: the package from the build
folder, korvane-convert beside it (the reference every value is compared
with) and waveform files made to order.

Run as the ctest test python.pytest does: python3 -m pytest tests/python,
with KORVANE_BUILD (default build/native) naming the build folder."""

import json
import os
import pathlib
import struct
import subprocess
import sys

import numpy as np
import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("KORVANE_BUILD", ROOT / "build" / "native")).resolve()
sys.path.insert(0, str(BUILD / "python"))
CONVERTER = BUILD / "cli" / "korvane-convert"
DEMO = ROOT / "samples" / "demo.wfm"

import korvane._backend  # noqa: E402  (from the build folder above)

# convert needs the compiled part; the rest runs without it too
# (KORVANE_PURE_PYTHON=1), and every such test runs both ways.
PURE = korvane._backend.compiled is None
needs_compiled = pytest.mark.skipif(PURE, reason="convert needs the compiled part")

# The block the module reads and fills at a time (python/capture_arrays.cpp).
BLOCK_SAMPLES = 1 << 19
# The sample bytes one conversion reads unless whole (conversion/input/wave_reader.h).
SAMPLE_CAP = 1 << 28


def wave_header(bits=16, kind=1, span=500, record_length=10000000, horizontal_scale=2e-3,
                vertical_scale=0.2, probe=10.0, source=1, sample_rate=2.5e9):
    """The 200-byte header, its fields at the offsets the format has."""
    header = bytearray(200)
    struct.pack_into("<i", header, 4, 0)
    struct.pack_into("<i", header, 8, span - 1)
    struct.pack_into("<i", header, 20, record_length)
    struct.pack_into("<i", header, 32, 3)
    struct.pack_into("<i", header, 44, kind)
    struct.pack_into("<f", header, 48, probe)
    struct.pack_into("<q", header, 56, -12345678)
    struct.pack_into("<d", header, 64, sample_rate)
    struct.pack_into("<i", header, 72, source)
    struct.pack_into("<d", header, 104, horizontal_scale)
    struct.pack_into("<d", header, 112, vertical_scale)
    struct.pack_into("<i", header, 120, bits)
    return bytes(header)


def noisy_samples(count, bits, seed=7):
    """Samples over the whole range of the width, both signs, both ends."""
    rng = np.random.default_rng(seed)
    info = np.iinfo(np.int16 if bits != 32 else np.int32)
    values = rng.integers(info.min, info.max, size=count, endpoint=True,
                          dtype=np.int16 if bits != 32 else np.int32)
    if count >= 4:
        values[:4] = [info.min, info.max, 0, -1]
    return values.astype("<i2" if bits != 32 else "<i4").tobytes()


@pytest.fixture
def make_wave(tmp_path):
    """make_wave(name, samples=bytes, **header fields) -> path of the file."""

    def make(name, samples=b"", **fields):
        path = tmp_path / name
        path.write_bytes(wave_header(**fields) + samples)
        return path

    return make


def run_converter(*arguments):
    return subprocess.run([str(CONVERTER), "-q", *map(str, arguments)], capture_output=True,
                          text=True)


def converter_reason(path, *arguments):
    """The reason korvane-convert gives for path (its one failure line
    without the program's name), given -f npz and arguments."""
    done = run_converter(*arguments, path)
    assert done.returncode != 0, f"korvane-convert converted {path}"
    line = done.stderr.strip()
    prefix = "korvane-convert: "
    assert line.startswith(prefix), line
    return line[len(prefix):]


def npz_reference(path, tmp_path, whole=False):
    """The npz export of path: time, amplitude and the settings dict."""
    out = tmp_path / (pathlib.Path(path).name + ".ref.npz")
    done = run_converter("-f", "npz", "--overwrite", *(["--whole"] if whole else []), "-o", out,
                         path)
    assert done.returncode == 0, done.stderr
    with np.load(out) as archive:
        return (archive["time"], archive["amplitude"], json.loads(str(archive["settings"])))


def without_gen_time(settings):
    """The settings but the conversion's own time, which differs run by run."""
    return {name: value for name, value in settings.items() if name != "GenTime"}


def assert_same_bits(got, expected, what):
    assert got.dtype == expected.dtype, f"{what}: {got.dtype}, expected {expected.dtype}"
    assert got.shape == expected.shape, f"{what}: shape {got.shape}, expected {expected.shape}"
    unsigned = f"u{got.dtype.itemsize}"
    got, expected = np.ascontiguousarray(got), np.ascontiguousarray(expected)
    differ = np.flatnonzero(got.view(unsigned) != expected.view(unsigned))
    if differ.size:
        first = differ[0]
        pytest.fail(f"{what}: {differ.size} values differ, the first at {first}: "
                    f"{got.flat[first]!r}, expected {expected.flat[first]!r}")
