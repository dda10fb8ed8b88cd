"""The arguments of every call as Python's own calls take them: paths as
open() takes them (str with any bytes, bytes, os.PathLike; a NUL refused),
any integer for a count or a bound (NumPy's too, never a bool), a time with
its unit for a bound; each wrong type a TypeError and each wrong value a
ValueError naming the argument, before any file is touched."""

import os
import pathlib

import numpy as np
import pytest

import korvane
from conftest import DEMO, PURE, assert_same_bits, noisy_samples, wave_header

# Names as open() takes them, each of a copy of the demo.
NAMES = {
    "str": lambda folder: str(folder / "demo.wfm"),
    "PathLike": lambda folder: folder / "demo.wfm",
    "bytes": lambda folder: os.fsencode(folder / "demo.wfm"),
    "bytes that are no UTF-8": lambda folder: os.fsencode(folder) + b"/bad\xff.wfm",
    "str with surrogates": lambda folder: os.fsdecode(os.fsencode(folder) + b"/bad\xfe.wfm"),
    "control character": lambda folder: str(folder / "c\x01.wfm"),
}


@pytest.mark.parametrize("kind", NAMES)
def test_paths_as_open_takes_them(tmp_path, kind):
    path = NAMES[kind](tmp_path)
    with open(path, "wb") as copy:
        copy.write(DEMO.read_bytes())
    expected = korvane.load(DEMO)
    capture = korvane.load(path)
    assert_same_bits(capture.amplitude, expected.amplitude, "amplitude")
    name = os.fsencode(os.fspath(path)).rsplit(b"/", 1)[-1]
    assert capture.settings["File"]["text"] == name.decode("utf-8", "replace")
    assert korvane.info(path)["Sample Count"]["value"] == len(expected)
    assert len(korvane.open_raw(path)) == len(expected)


@pytest.mark.parametrize("call", ["load", "info", "open_raw", "convert input", "convert output"])
@pytest.mark.parametrize("path", [str(DEMO) + "\0x", os.fsencode(DEMO) + b"\0.npz"])
def test_a_nul_in_a_path_is_refused(tmp_path, call, path):
    with pytest.raises(ValueError, match="null"):
        if call == "convert input":
            korvane.convert(path, tmp_path / "out.npz")
        elif call == "convert output":
            korvane.convert(DEMO, os.fsencode(tmp_path) + b"/evil.csv\0.npz")
        else:
            getattr(korvane, call)(path)
    assert os.listdir(tmp_path) == []


def test_missing_files_raise_what_open_raises(tmp_path):
    missing = tmp_path / "missing.wfm"
    folder = tmp_path / "folder"
    folder.mkdir()
    unreadable = tmp_path / "locked.wfm"
    unreadable.write_bytes(wave_header() + b"\0\0")
    unreadable.chmod(0)
    cases = [(missing, FileNotFoundError), (folder, IsADirectoryError)]
    if os.geteuid() != 0:  # root reads any file
        cases.append((unreadable, PermissionError))
    for path, error in cases:
        for call in (korvane.load, korvane.info, korvane.open_raw):
            with pytest.raises(error) as raised:
                call(path)
            assert isinstance(raised.value, korvane.ConversionError)
            assert raised.value.filename == str(path)
            assert raised.value.errno is not None


# (keyword arguments, the exception, words of its message)
REFUSED = [
    (dict(start=1.5), TypeError, "start must be an integer, not float"),
    (dict(stop="7"), ValueError, "stop must be a sample index or a time"),
    (dict(start=True), TypeError, "start must be an integer, not bool"),
    (dict(stop=np.bool_(False)), TypeError, "stop must be an integer, not bool"),
    (dict(start="-1ms"), ValueError, "start must be a sample index or a time"),
    (dict(start="2 h"), ValueError, "start must be"),
    (dict(stop=" 3 ms "), ValueError, "stop must be"),  # as --stop, no spaces
    (dict(stop="1e400s"), ValueError, "stop must be"),
    (dict(whole=1), TypeError, "whole must be True or False, not int"),
    (dict(whole="yes"), TypeError, "whole must be True or False"),
]


@pytest.mark.parametrize("options,error,words", REFUSED, ids=[str(c[0]) for c in REFUSED])
def test_wrong_arguments_name_themselves(options, error, words):
    for call in (korvane.load, korvane.info):
        with pytest.raises(error, match=words):
            call(DEMO, **options)
    with pytest.raises(TypeError, match="path must be str, bytes or os.PathLike, not int"):
        korvane.load(3)


CONVERT_REFUSED = [
    (dict(rows=0), ValueError, "rows must be at least 1, not 0"),
    (dict(rows=-3), ValueError, "rows must be at least 1, not -3"),
    (dict(rows=2.0), TypeError, "rows must be an integer, not float"),
    (dict(rows=True), TypeError, "rows must be an integer, not bool"),
    (dict(overwrite=None), TypeError, "overwrite must be True or False"),
    (dict(format=3), TypeError, "format must be a str or None"),
    (dict(progress=5), TypeError, "progress must be callable"),
    (dict(start="7"), ValueError, "start must be a sample index or a time"),
    (dict(stop=False), TypeError, "stop must be an integer, not bool"),
    (dict(start=0.5), TypeError, "start must be an integer, not float"),
]


@pytest.mark.parametrize("options,error,words", CONVERT_REFUSED,
                         ids=[str(c[0]) for c in CONVERT_REFUSED])
def test_wrong_convert_arguments_name_themselves(tmp_path, options, error, words):
    with pytest.raises(error, match=words):
        korvane.convert(DEMO, tmp_path / "out.csv", **{"format": "csv", **options})
    assert os.listdir(tmp_path) == []


def test_numpy_integers_count_as_integers(tmp_path):
    capture = korvane.load(DEMO, start=np.int64(5), stop=np.uint8(9))
    assert (capture.first, len(capture)) == (5, 4)
    if not PURE:
        korvane.convert(DEMO, tmp_path / "out.csv", format="csv", rows=np.int64(5))
        assert len((tmp_path / "out.csv").read_text().splitlines()) == 6


@pytest.fixture(scope="module")
def stepped(tmp_path_factory):
    """A record with a time step of 1 us (span 500 x 0.1 ms / 50 / 1000)."""
    path = tmp_path_factory.mktemp("times") / "stepped.wfm"
    path.write_bytes(wave_header(span=500, record_length=1000, horizontal_scale=1e-4)
                     + noisy_samples(3000, 16))
    return path


# (bound as a time, the first sample at or after it)
TIMES = [("0s", 0), ("1.5ms", 1500), ("1500us", 1500), ("1500000ns", 1500), ("2.5e-3s", 2500),
         ("1.0000001ms", 1001), ("0.9999999ms", 1000), ("3ms", 3000), ("1e9ns", 1000000),
         (".5ms", 500)]


@pytest.mark.parametrize("text,index", TIMES)
def test_bounds_given_as_times(stepped, text, index):
    assert korvane.load(stepped).time_step == 1e-6
    assert korvane.load(stepped, start=text).first == min(index, 3000)
    window = korvane.load(stepped, start=0, stop=text)
    assert len(window) == min(index, 3000)
    settings = korvane.info(stepped, start="1ms", stop=text)
    assert settings["Sample Count"]["value"] == max(min(index, 3000) - 1000, 0)


def test_a_time_needs_a_time_step(make_wave):
    path = make_wave("nan.wfm", samples=noisy_samples(10, 16), horizontal_scale=float("nan"))
    with pytest.raises(ValueError, match="start is a time"):
        korvane.load(path, start="1ms")


def test_version_is_the_projects():
    root = pathlib.Path(__file__).resolve().parents[2]
    project = (root / "CMakeLists.txt").read_text()
    assert f"project(Korvane VERSION {korvane.__version__} " in project


def test_a_time_is_refused_for_a_pipe_which_is_read_once(tmp_path):
    pipe = tmp_path / "pipe.wfm"
    os.mkfifo(pipe)
    with pytest.raises(ValueError, match="stop is a time, which needs a file"):
        korvane.load(pipe, stop="2ms")
