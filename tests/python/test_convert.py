"""korvane.convert as a Python call: its result, its refusals in the words
of its keyword arguments, and one rule for every format when the call
raises after the conversion completed: the output is as it was."""

import os

import numpy as np
import pytest

import korvane
from conftest import DEMO, SAMPLE_CAP, assert_same_bits, needs_compiled, run_converter, wave_header

# format -> (output name, whether it holds rows)
FORMATS = {
    "table": ("out.txt", True),
    "csv": ("out.csv", True),
    "xlsx": ("out.xlsx", True),
    "npz": ("out.npz", False),
    "mat": ("out.mat", False),
    "sr": ("out.sr", False),
    "wav": ("out.wav", False),
}


@pytest.mark.parametrize("format_name", FORMATS)
@needs_compiled
def test_the_result_says_what_was_written(tmp_path, format_name):
    name, has_rows = FORMATS[format_name]
    output = tmp_path / name
    result = korvane.convert(DEMO, output, format=format_name)
    assert isinstance(result, korvane.ConversionResult)
    assert (result.output, result.format, result.samples) == (str(output), format_name, 2000)
    assert result.rows == (2000 if has_rows else None)
    assert (result.window, result.cut_at_cap) == ((0, 2000), False)
    if format_name in ("csv", "xlsx"):
        summarised = korvane.convert(DEMO, tmp_path / ("s" + name), format=format_name, rows=100)
        assert summarised.samples == 2000 and 0 < summarised.rows <= 100


@needs_compiled
def test_the_result_says_when_the_cap_cut_the_input(tmp_path):
    path = tmp_path / "long.wfm"
    with open(path, "wb") as file:
        file.write(wave_header(bits=16))
        file.truncate(200 + SAMPLE_CAP + 10)
    capped = korvane.convert(path, tmp_path / "capped.npz")
    assert (capped.samples, capped.cut_at_cap) == (SAMPLE_CAP // 2, True)
    whole = korvane.convert(path, tmp_path / "whole.npz", whole=True)
    assert (whole.samples, whole.cut_at_cap) == (SAMPLE_CAP // 2 + 5, False)


# Each format with no output before, and with one: an earlier table the
# legacy format appends to, or a file the others replace.
ENDINGS = [(name, before) for name in FORMATS
           for before in (None, "table" if name == "table" else "replaced")]


@needs_compiled
@pytest.mark.parametrize("format_name,before", ENDINGS)
def test_an_exception_at_the_end_leaves_the_output_as_it_was(tmp_path, format_name, before):
    """The progress callback raising at 100, once the output is complete,
    as Ctrl-C arriving as the conversion ends does."""
    name, _ = FORMATS[format_name]
    output = tmp_path / name
    if before == "table":
        korvane.convert(DEMO, output, format="table")
    elif before == "replaced":
        output.write_bytes(b"the earlier file")
    earlier = output.read_bytes() if before else None

    class Stop(Exception):
        pass

    def progress(percent):
        if percent == 100:
            raise Stop

    with pytest.raises(Stop):
        korvane.convert(DEMO, output, format=format_name, overwrite=before == "replaced",
                        progress=progress)
    if earlier is None:
        assert not output.exists(), "a new output stayed after the call raised"
    else:
        assert output.read_bytes() == earlier
    assert sorted(os.listdir(tmp_path)) == ([name] if before else [])


# (keyword arguments, words of the ValueError)
REFUSED = [
    (dict(format="npz", rows=10), "rows does not apply to npz, which stores every sample"),
    (dict(format="table", rows=10), "rows does not apply to the legacy table"),
    (dict(format="table", overwrite=True), "overwrite does not apply to the legacy table"),
    (dict(format="pdf"), "format must be one of 'table', 'csv', "),
    (dict(format="npz", wav_volts=True), "wav_volts applies to wav only, not to npz"),
]


@pytest.mark.parametrize("options,words", REFUSED, ids=[str(c[0]) for c in REFUSED])
@needs_compiled
def test_refusals_name_the_keyword_arguments(tmp_path, options, words):
    with pytest.raises(ValueError, match=words) as raised:
        korvane.convert(DEMO, tmp_path / "out", **options)
    assert "--" not in str(raised.value)
    assert os.listdir(tmp_path) == []


# (start, stop, the samples start:stop of the demo's 2000 they name)
CONVERTED_WINDOWS = [
    (300, 1000, (300, 1000)),
    ("0.3ms", "1ms", (300, 1000)),
    (-250, None, (1750, 2000)),
    (None, "1.5ms", (0, 1500)),
    ("1999.5us", 5000, (2000, 2000)),  # past the last sample
]


@pytest.mark.parametrize("start,stop,window", CONVERTED_WINDOWS)
@needs_compiled
def test_a_window_converts_the_samples_load_gives(tmp_path, start, stop, window):
    """The npz arrays are load's slice, the csv the command line's bytes for
    the same bounds, and the result says which samples were written."""
    if window[0] == window[1]:
        with pytest.raises(korvane.ConversionError, match=r"the window \(start, stop\) lies "
                           "outside its 2000 samples"):
            korvane.convert(DEMO, tmp_path / "out.npz", start=start, stop=stop)
        assert os.listdir(tmp_path) == []
        return
    result = korvane.convert(DEMO, tmp_path / "out.npz", start=start, stop=stop)
    assert (result.window, result.samples) == (window, window[1] - window[0])
    loaded = korvane.load(DEMO, start=start, stop=stop)
    with np.load(tmp_path / "out.npz") as archive:
        assert_same_bits(archive["time"], loaded.time, "time")
        assert_same_bits(archive["amplitude"], loaded.amplitude, "amplitude")
    korvane.convert(DEMO, tmp_path / "py.csv", format="csv", start=start, stop=stop)
    options = [f"{name}={value}" for name, value in (("--start", start), ("--stop", stop))
               if value is not None]
    done = run_converter("-f", "csv", *options, "-o", tmp_path / "cli.csv", DEMO)
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "py.csv").read_bytes() == (tmp_path / "cli.csv").read_bytes()


@needs_compiled
def test_a_window_that_stops_before_it_starts_names_the_keywords(tmp_path):
    with pytest.raises(korvane.ConversionError, match="stop is not after start"):
        korvane.convert(DEMO, tmp_path / "out.csv", start="1ms", stop=900)
    assert os.listdir(tmp_path) == []


@needs_compiled
def test_an_existing_output_asks_for_overwrite_true(tmp_path):
    output = tmp_path / "x.npz"
    output.write_bytes(b"kept")
    with pytest.raises(FileExistsError) as raised:
        korvane.convert(DEMO, output)
    assert isinstance(raised.value, korvane.ConversionError)
    assert raised.value.strerror == f"{output} exists: pass overwrite=True to replace it"
    assert output.read_bytes() == b"kept"
    assert korvane.convert(DEMO, output, overwrite=True).samples == 2000


def test_without_the_compiled_part_convert_says_so(tmp_path, monkeypatch):
    monkeypatch.setattr(korvane._backend, "compiled", None)
    with pytest.raises(NotImplementedError, match="compiled part"):
        korvane.convert(DEMO, tmp_path / "out.npz")
    assert os.listdir(tmp_path) == []
