"""korvane.open_raw: the raw samples and their values made on access, for
every index NumPy takes on the loaded arrays, and a file that shrinks under
it raising instead of ending the interpreter."""

import os

import numpy as np
import pytest

import korvane
from conftest import assert_same_bits, noisy_samples

COUNT = 2000

# Every kind of index NumPy takes on a 1-d array, and ones it refuses.
INDICES = [
    slice(None), slice(10, 20), slice(-5, None), slice(7, 7), slice(None, None, -1),
    slice(5, 1, -1), slice(None, None, 3), slice(-1, -30, -7), slice(3, None, 1000),
    slice(COUNT + 5, None, -2), slice(-3 * COUNT, None, 500), slice(None, 0, -1),
    0, -1, COUNT - 1, np.int64(17), np.uint16(3), np.array(5),
    [1, 2], [], [-1, 0, -1], (4,), np.array([0, -COUNT, 1999]), np.array([[0, 1], [2, 3]]),
    np.array([], dtype=np.int64), np.arange(0, COUNT, 97, dtype=np.uint32),
    np.arange(COUNT) % 3 == 0, [True] * COUNT, np.zeros(COUNT, dtype=bool),
    Ellipsis, None, (slice(2, 9), None), np.array([1, COUNT - 1]) * [1, -1],
]
REFUSED = [
    COUNT, -COUNT - 1, [0, COUNT], np.array([-COUNT - 1]), 1.5, np.float64(2.0),
    np.array([1.0]), "3", np.ones(COUNT - 1, dtype=bool), (1, 2), [[0], [COUNT]],
]


@pytest.fixture(scope="module", params=[16, 32])
def record(request, tmp_path_factory):
    from conftest import wave_header

    bits = request.param
    path = tmp_path_factory.mktemp("raw") / f"raw{bits}.wfm"
    path.write_bytes(wave_header(bits=bits) + noisy_samples(COUNT, bits))
    return path, korvane.load(path), korvane.open_raw(path)


def _described(index):
    return repr(index) if not isinstance(index, np.ndarray) or index.size < 8 else (
        f"array({index.dtype}, shape {index.shape})")


@pytest.mark.parametrize("index", INDICES, ids=_described)
def test_every_index_gives_the_loaded_arrays_values(record, index):
    path, loaded, raw = record
    samples = np.fromfile(path, dtype=raw.samples.dtype, offset=200)
    for what, got, expected in [("samples", raw.samples, samples),
                                ("amplitude", raw.amplitude, loaded.amplitude),
                                ("time", raw.time, loaded.time)]:
        value, wanted = got[index], expected[index]
        if isinstance(wanted, np.ndarray):
            assert isinstance(value, np.ndarray), f"{what}[{_described(index)}]"
            assert_same_bits(value, wanted, f"{what}[{_described(index)}]")
        else:
            assert type(value) is type(wanted) and value == wanted, what


@pytest.mark.parametrize("index", REFUSED, ids=_described)
def test_an_index_numpy_refuses_raises_index_error(record, index):
    _, loaded, raw = record
    with pytest.raises(IndexError):
        loaded.amplitude[index]
    for view in (raw.samples, raw.amplitude, raw.time):
        with pytest.raises(IndexError):
            view[index]


def test_whole_views_and_their_sizes(record):
    path, loaded, raw = record
    assert len(raw) == len(raw.amplitude) == len(raw.time) == raw.samples.shape[0] == COUNT
    assert_same_bits(np.asarray(raw.amplitude), loaded.amplitude, "np.asarray(amplitude)")
    assert_same_bits(np.asarray(raw.time), loaded.time, "np.asarray(time)")
    assert np.asarray(raw.samples, dtype=np.int64).dtype == np.int64


def test_load_raw_still_works_and_warns(record):
    path, _, raw = record
    with pytest.warns(DeprecationWarning, match="open_raw"):
        old = korvane.load(path, raw=True)
    assert isinstance(old, korvane.RawCapture)
    assert_same_bits(old.amplitude[::-1], raw.amplitude[::-1], "amplitude")


def test_a_file_that_shrinks_raises_and_keeps_what_is_left(tmp_path):
    from conftest import wave_header

    path = tmp_path / "shrinks.wfm"
    path.write_bytes(wave_header(bits=16) + noisy_samples(COUNT, 16))
    raw = korvane.open_raw(path)
    before = raw.amplitude[:500]
    os.truncate(path, 1200)  # 500 samples are left
    for view in (raw.amplitude, raw.samples):  # the times come from the index alone
        with pytest.raises(korvane.ConversionError, match="shorter"):
            view[-5:]
        with pytest.raises(korvane.ConversionError):
            view[[0, 1999]]
    assert_same_bits(raw.amplitude[:500], before, "the samples still in the file")
