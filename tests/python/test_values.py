"""Every value korvane.load gives against the npz export of the same input,
bit for bit, and the settings and the DataFrame against the exports' and
the plain csv's."""

import json
import math
import os
import threading

import numpy as np
import pandas as pd
import pytest

import korvane
from conftest import (DEMO, assert_same_bits, needs_compiled, noisy_samples, npz_reference,
                      run_converter, without_gen_time)

# Inputs that reach every path of the values: both widths, current and
# voltage, steps the exports store as they are (NaN, infinite, negative,
# zero), a width the header does not name (24 bits: read as 16), a partial
# last sample, an unknown source.
INPUTS = {
    "16-bit": dict(samples=noisy_samples(5000, 16)),
    "32-bit": dict(samples=noisy_samples(5000, 32), bits=32),
    "current": dict(samples=noisy_samples(300, 16), kind=2),
    "nan-step": dict(samples=noisy_samples(300, 16), horizontal_scale=math.nan),
    "infinite-step": dict(samples=noisy_samples(300, 32), bits=32, horizontal_scale=math.inf),
    "negative-step": dict(samples=noisy_samples(300, 16), horizontal_scale=-1e-3),
    "zero-step": dict(samples=noisy_samples(300, 16), horizontal_scale=0.0),
    "span-zero": dict(samples=noisy_samples(300, 16), span=0, record_length=0),
    "odd-width": dict(samples=noisy_samples(300, 16), bits=24),
    "partial-sample": dict(samples=noisy_samples(301, 32, seed=3)[:-1], bits=32),
    "unknown-source": dict(samples=noisy_samples(30, 16), source=99,
                           vertical_scale=math.nan),
}


def converter_info(path):
    """korvane-convert --info --json of path, without the file's name."""
    done = run_converter("--info", "--json", path)
    assert done.returncode == 0, done.stderr
    (entry,) = json.loads(done.stdout)
    del entry["file"]
    return entry


@pytest.fixture(params=["demo", *INPUTS])
def wave(request, make_wave):
    if request.param == "demo":
        return DEMO
    return make_wave(request.param + ".wfm", **INPUTS[request.param])


def test_values_and_settings_are_the_npz_exports(wave, tmp_path):
    times, amplitudes, settings = npz_reference(wave, tmp_path)
    capture = korvane.load(wave)
    assert_same_bits(capture.time, times, "time")
    assert_same_bits(capture.amplitude, amplitudes, "amplitude")
    assert len(capture) == len(amplitudes)
    assert without_gen_time(capture.settings) == without_gen_time(settings)
    assert korvane.info(wave) == converter_info(wave)
    time_step = settings["Time Step"]["value"]
    if time_step is None:  # not finite: JSON holds null
        assert not math.isfinite(capture.time_step)
    else:
        assert capture.time_step == time_step


def test_attributes_name_the_record(make_wave):
    voltage = korvane.load(make_wave("v.wfm", samples=noisy_samples(10, 16), source=3))
    current = korvane.load(make_wave("a.wfm", samples=noisy_samples(10, 16), kind=2, source=9))
    assert (voltage.unit, voltage.source) == ("V", "CH3")
    assert (current.unit, current.source) == ("A", "")


@pytest.mark.parametrize("kind", [1, 2])
def test_data_frame_is_the_plain_csv(make_wave, tmp_path, kind):
    wave = make_wave("frame.wfm", samples=noisy_samples(2000, 32), bits=32, kind=kind)
    csv = tmp_path / "frame.csv"
    done = run_converter("-f", "csv", "-o", csv, wave)
    assert done.returncode == 0, done.stderr
    header = csv.read_text().splitlines()[0].split(",")
    expected = pd.read_csv(csv, dtype={header[0]: "float64", header[1]: "float32"},
                           float_precision="round_trip")
    frame = korvane.load(wave).to_pandas()
    assert list(frame.columns) == header
    for column in header:
        assert_same_bits(frame[column].to_numpy(), expected[column].to_numpy(), column)


def test_raw_samples_give_the_loaded_values(make_wave):
    wave = make_wave("raw.wfm", samples=noisy_samples(3000, 32), bits=32)
    loaded = korvane.load(wave)
    raw = korvane.open_raw(wave)
    assert raw.samples.dtype == np.dtype("<i4") and len(raw) == len(loaded)
    for window in [slice(None), slice(10, 20), slice(-5, None), slice(7, 7)]:
        assert_same_bits(raw.amplitude[window], loaded.amplitude[window], f"amplitude {window}")
        assert_same_bits(raw.time[window], loaded.time[window], f"time {window}")
    assert raw.amplitude[-1] == loaded.amplitude[-1]
    assert_same_bits(np.asarray(raw.amplitude), loaded.amplitude, "the whole amplitude")


def test_random_headers_load_as_the_npz_export(tmp_path):
    """Headers of random bytes (any width code, any steps, NaN payloads
    included) with a few samples: each loads as its npz export holds it."""
    rng = np.random.default_rng(2027)
    for case in range(60):
        header = bytearray(rng.integers(0, 256, size=200, dtype=np.uint8).tobytes())
        if case % 2:
            header[120:124] = (32).to_bytes(4, "little")
        path = tmp_path / f"random-{case}.wfm"
        path.write_bytes(bytes(header) + rng.integers(0, 256, size=int(rng.integers(1, 64)),
                                                      dtype=np.uint8).tobytes())
        times, amplitudes, settings = npz_reference(path, tmp_path)
        capture = korvane.load(path)
        assert_same_bits(capture.time, times, f"{path.name} time")
        assert_same_bits(capture.amplitude, amplitudes, f"{path.name} amplitude")
        assert without_gen_time(capture.settings) == without_gen_time(settings), path.name
        assert korvane.info(path) == converter_info(path), path.name


@pytest.mark.skipif(korvane._backend.compiled is None, reason="compares with the compiled part")
def test_pure_numpy_gives_the_compiled_bits_on_random_headers(tmp_path):
    """Many random headers (any width code, steps of any size, NaN payloads
    and infinities among them) and random samples: the NumPy-only twin
    gives the compiled part's settings and values, bit for bit."""
    from korvane import _backend, _pure

    rng = np.random.default_rng(32)
    path = tmp_path / "random.wfm"
    for case in range(3000):
        header = bytearray(rng.integers(0, 256, size=200, dtype=np.uint8).tobytes())
        if case % 2:
            header[120:124] = (32).to_bytes(4, "little")
        if case % 3 == 0:  # ordinary steps, where the values are not all NaN or zero
            header[104:120] = np.array(rng.uniform(-1, 1, 2) * 10.0 ** rng.integers(-12, 3, 2),
                                       dtype="<f8").tobytes()
        path.write_bytes(bytes(header) + rng.integers(0, 256, size=int(rng.integers(1, 400)),
                                                      dtype=np.uint8).tobytes())
        name = bytes(path)
        compiled = _backend.counts_as_ints(_backend._with_settings(
            _backend.compiled.load(name, False, None, None)))
        pure = _backend.counts_as_ints(_pure.load(name, False, None, None))
        assert_same_bits(pure["time"], compiled["time"], f"case {case} time")
        assert_same_bits(pure["amplitude"], compiled["amplitude"], f"case {case} amplitude")
        assert without_gen_time(pure["settings"]) == without_gen_time(compiled["settings"]), case
        for key in ("unit", "source", "column", "sample_width", "record_samples", "first"):
            assert pure[key] == compiled[key], (case, key)
        for key in ("time_step", "amplitude_step"):
            assert np.float64(pure[key]).tobytes() == np.float64(compiled[key]).tobytes()
        assert _pure.report(name, False) == json.loads(_backend.compiled.report(name, False))


@needs_compiled
@pytest.mark.parametrize("wav_volts", [False, True])
def test_wav_holds_the_counts_or_with_wav_volts_the_floats(tmp_path, wav_volts):
    """The same file as korvane-convert's: the samples as 16-bit PCM, or the
    float amplitudes."""
    soundfile = pytest.importorskip("soundfile")
    output = tmp_path / "demo.wav"
    korvane.convert(DEMO, output, wav_volts=wav_volts)
    assert soundfile.info(str(output)).subtype == ("FLOAT" if wav_volts else "PCM_16")
    reference = tmp_path / "reference.wav"
    done = run_converter(*(["--wav-volts"] if wav_volts else []), "-o", reference, DEMO)
    assert done.returncode == 0, done.stderr
    read = lambda path: soundfile.read(str(path), dtype="float64")[0]
    assert np.array_equal(read(output), read(reference))


def test_a_pipe_reads_as_the_file(make_wave, tmp_path):
    """A named pipe is read once, in order: counted for info, copied for
    load; either gives what the same bytes in a file give."""
    wave = make_wave("piped.wfm", samples=noisy_samples(3001, 32) + b"\x01", bits=32)
    pipe = tmp_path / "pipe.wfm"
    os.mkfifo(pipe)
    results = {}
    for call in (korvane.info, korvane.load):
        writer = threading.Thread(target=lambda: pipe.write_bytes(wave.read_bytes()))
        writer.start()
        try:
            results[call] = call(pipe), call(wave)
        finally:
            writer.join()
    assert results[korvane.info][0] == results[korvane.info][1]
    piped, read = results[korvane.load]
    assert_same_bits(piped.time, read.time, "time")
    assert_same_bits(piped.amplitude, read.amplitude, "amplitude")
