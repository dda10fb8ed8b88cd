"""Failures raise korvane.ConversionError (an OSError) with korvane-convert's
reason and the system's errno; no input crashes the interpreter."""

import errno
import math
import os
import subprocess
import sys

import pytest

import korvane
from conftest import BUILD, DEMO, converter_reason, needs_compiled, noisy_samples, wave_header

# name -> (file contents or None for none at all, errno or None)
BAD_INPUTS = {
    "missing": (None, errno.ENOENT),
    "empty": (b"", None),
    "short": (b"\x01" * 120, None),
    "one-short-of-the-header": (wave_header()[:199], None),
    "header-only": (wave_header(), None),
}


@pytest.mark.parametrize("name", BAD_INPUTS)
def test_bad_inputs_raise_the_converters_reason(tmp_path, name):
    contents, code = BAD_INPUTS[name]
    path = tmp_path / f"{name}.wfm"
    if contents is not None:
        path.write_bytes(contents)
    expected = converter_reason(path, "-f", "npz", "-o", tmp_path / "out.npz")
    with pytest.raises(korvane.ConversionError) as raised:
        korvane.load(path)
    assert isinstance(raised.value, OSError)
    assert str(raised.value) == expected
    assert raised.value.errno == code
    assert raised.value.filename == str(path)
    if name != "header-only":  # the settings of a file without samples are there
        with pytest.raises(korvane.ConversionError) as described:
            korvane.info(path)
        assert str(described.value) == expected


def test_folder_is_refused_as_the_converter_does(tmp_path):
    expected = converter_reason(tmp_path, "-f", "npz", "-o", tmp_path / "out.npz")
    for call in (korvane.load, korvane.info):
        with pytest.raises(korvane.ConversionError, match="is a folder") as raised:
            call(tmp_path)
        assert str(raised.value) == expected


def test_inputs_that_load_without_a_whole_sample(tmp_path):
    """A lone byte after a 16-bit header is no sample: an empty capture."""
    path = tmp_path / "byte.wfm"
    path.write_bytes(wave_header() + b"\x7f")
    assert len(korvane.load(path)) == 0


# (what, output name, keyword arguments, korvane-convert's arguments)
CONVERT_FAILURES = [
    ("existing output", "exists.npz", dict(format="npz"), ["-f", "npz"]),
    ("missing folder", "no/such/out.csv", dict(format="csv"), ["-f", "csv"]),
    ("no sample rate", "nan.sr", dict(), []),
    ("output over the input", None, dict(format="csv", overwrite=True),
     ["-f", "csv", "--overwrite"]),
]


@needs_compiled
@pytest.mark.parametrize("what,name,options,arguments", CONVERT_FAILURES,
                         ids=[case[0] for case in CONVERT_FAILURES])
def test_convert_failures_raise_the_converters_reason(make_wave, tmp_path, what, name, options,
                                                      arguments):
    wave = make_wave("in.wfm", samples=noisy_samples(100, 16), horizontal_scale=math.nan)
    output = tmp_path / name if name else wave
    if name == "exists.npz":
        output.write_bytes(b"kept")
    expected = converter_reason(wave, *arguments, "-o", output)
    if name == "exists.npz":  # in the words of the keyword argument
        expected = expected.replace("give --overwrite", "pass overwrite=True")
    before = sorted(os.listdir(tmp_path))
    with pytest.raises(korvane.ConversionError) as raised:
        korvane.convert(wave, output, **options)
    assert str(raised.value) == expected
    assert sorted(os.listdir(tmp_path)) == before, "the conversion left a file behind"
    if name == "exists.npz":
        assert raised.value.errno == errno.EEXIST and output.read_bytes() == b"kept"


def test_raw_load_refuses_a_window(tmp_path):
    with pytest.raises(ValueError), pytest.warns(DeprecationWarning):
        korvane.load(DEMO, raw=True, start=3)


def test_whole_record_larger_than_memory_is_refused_before_reading(tmp_path):
    """64 GiB of (sparse) samples: arrays of 384 GiB are refused at once, and
    the raw samples give a window's values instead."""
    path = tmp_path / "huge.wfm"
    with open(path, "wb") as file:
        file.write(wave_header(bits=16))
        file.seek(200 + (64 << 30) - 4)
        file.write(b"\x01\x00\xff\x7f")
    with pytest.raises(korvane.ConversionError, match=r"open_raw") as raised:
        korvane.load(path, whole=True)
    assert raised.value.errno == errno.ENOMEM
    raw = korvane.open_raw(path, whole=True)
    assert len(raw) == 32 << 30
    tail = korvane.load(path, whole=True, start=-2)
    assert (tail.first, list(raw.samples[-2:])) == (len(raw) - 2, [1, 32767])
    assert list(raw.amplitude[-2:]) == list(tail.amplitude)
    assert list(raw.time[-2:]) == list(tail.time)


@needs_compiled
def test_workbook_whose_parts_cannot_be_written_raises(tmp_path):
    """Under a file size limit (which Python meets as EFBIG, since it ignores
    SIGXFSZ) that the zipped workbook fits but the part of its Data sheet,
    written first to a temporary file, does not."""
    output = tmp_path / "demo.xlsx"
    script = f"""
import errno, resource, korvane
resource.setrlimit(resource.RLIMIT_FSIZE, (100 * 1024, resource.RLIM_INFINITY))
try:
    korvane.convert({str(DEMO)!r}, {str(output)!r})
except korvane.ConversionError as error:
    assert error.errno == errno.EFBIG, error
    print(error)
"""
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          env={**os.environ, "PYTHONPATH": str(BUILD / "python")})
    assert done.returncode == 0, done.stderr
    assert done.stdout == f"{DEMO}: cannot write {output}: File too large\n"
    assert os.listdir(tmp_path) == []
    korvane.convert(DEMO, output)
    assert output.stat().st_size < 100 * 1024
