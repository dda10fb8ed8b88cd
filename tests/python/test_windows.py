"""Windows start:stop of a record: by Python's slice rules, only the window
read, its times those of the whole record; at the start, at the end, across
the blocks the module fills at a time, empty; within the 256 MiB cap unless
whole."""

import pytest

import korvane
from conftest import BLOCK_SAMPLES, SAMPLE_CAP, assert_same_bits, noisy_samples, npz_reference

COUNT = 2 * BLOCK_SAMPLES + 1001  # three blocks, the last one short

WINDOWS = [
    (None, None),
    (0, 10),
    (None, 1),
    (-10, None),
    (COUNT - 1, None),
    (BLOCK_SAMPLES - 3, BLOCK_SAMPLES + 5),  # across the first block boundary
    (BLOCK_SAMPLES, 2 * BLOCK_SAMPLES),  # exactly the second block
    (1, 2 * BLOCK_SAMPLES + 1),  # across both boundaries
    (-BLOCK_SAMPLES - 2, -1),
    (5, 5),  # empty
    (10, 3),  # empty: stop before start
    (-3, -10),  # empty
    (COUNT, COUNT + 100),  # past the end: empty
    (-10 * COUNT, 3),  # before the start: clipped
    (COUNT - 2, 10 * COUNT),
]


@pytest.fixture(scope="module")
def record(tmp_path_factory):
    from conftest import wave_header

    path = tmp_path_factory.mktemp("windows") / "blocks.wfm"
    path.write_bytes(wave_header(bits=32) + noisy_samples(COUNT, 32))
    times, amplitudes, _ = npz_reference(path, path.parent)
    return path, times, amplitudes


@pytest.mark.parametrize("start,stop", WINDOWS)
def test_window_holds_the_records_values(record, start, stop):
    path, times, amplitudes = record
    capture = korvane.load(path, start=start, stop=stop)
    window = slice(start, stop)
    assert_same_bits(capture.time, times[window], f"time[{start}:{stop}]")
    assert_same_bits(capture.amplitude, amplitudes[window], f"amplitude[{start}:{stop}]")
    assert capture.first == window.indices(COUNT)[0] or len(capture) == 0


def test_window_bounds_must_be_integers(record):
    with pytest.raises(TypeError):
        korvane.load(record[0], start=1.5)


def test_window_counts_within_the_cap_unless_whole(tmp_path):
    """A sparse file with 100 samples past the cap, the last ones written:
    without whole the window's end is the cap's, with whole the file's."""
    from conftest import wave_header

    tail = noisy_samples(300, 16, seed=11)
    path = tmp_path / "long.wfm"
    with open(path, "wb") as file:
        file.write(wave_header(bits=16))
        file.seek(200 + SAMPLE_CAP + 200 - len(tail))
        file.write(tail)
    capped = SAMPLE_CAP // 2
    end = korvane.load(path, start=-250)
    assert (end.first, len(end)) == (capped - 250, 250)
    assert end.settings["Samples Truncated"]["value"] is True
    whole = korvane.load(path, whole=True, start=-300)
    assert (whole.first, len(whole)) == (capped + 100 - 300, 300)
    reference = korvane.open_raw(path, whole=True)
    assert_same_bits(whole.amplitude, reference.amplitude[-300:], "the file's last samples")
    assert_same_bits(end.amplitude, reference.amplitude[capped - 250:capped], "the cap's last")
    assert end.time[0] == reference.time[capped - 250]
