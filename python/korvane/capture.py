"""The capture korvane.load returns: arrays of a record's values and its
settings."""

import json

import numpy as np

from . import _korvane


class Capture:
    """The samples of one waveform file (or a window of them) as arrays.

    ``time`` (float64) holds the time of each sample in seconds, the time of
    sample i of the whole record as i x ``time_step``; ``amplitude``
    (float32) its amplitude in ``unit``: bit for bit the values korvane's
    npz export stores. ``first`` is the record's sample at index 0.
    ``settings`` is the dict of the settings the exports store (their
    settings JSON); ``source`` the channel ("CH1", ...), "" for an unknown
    code. ``len()`` is the number of samples held.
    """

    def __init__(self, fields, time, amplitude):
        self.time = time
        self.amplitude = amplitude
        self.first = fields["first"]
        self.settings = json.loads(fields["settings_json"])
        self.unit = fields["unit"]
        self.time_step = fields["time_step"]
        self.source = fields["source"]
        self._column = fields["column"]

    def __len__(self):
        return len(self.amplitude)

    def __repr__(self):
        return (f"<korvane.Capture {self.source or 'unknown source'}, {len(self)} samples "
                f"from sample {self.first}, step {self.time_step!r} s, unit {self.unit}>")

    def to_pandas(self):
        """A pandas DataFrame with the plain csv's columns: ``time_s``
        (float64) and ``voltage_V`` or ``current_A`` (float32). The arrays
        are not copied where pandas can avoid it. Needs pandas, which is
        imported only here."""
        import pandas as pd

        return pd.DataFrame({"time_s": self.time, self._column: self.amplitude}, copy=False)


class ScaledSamples:
    """Values of a memory-mapped record made when indexed: ``view[a:b]``
    (or ``view[i]``) gives the amplitudes (or times) of those samples only,
    so a record larger than memory is read a stretch at a time."""

    def __init__(self, make, count):
        self._make = make
        self._count = count

    def __len__(self):
        return self._count

    def __getitem__(self, index):
        if isinstance(index, slice):
            first, stop, step = index.indices(self._count)
            if step != 1:
                return self[first:stop][::step] if stop > first else self._make(0, 0)
            return self._make(first, max(stop - first, 0))
        position = index + self._count if index < 0 else index
        if not 0 <= position < self._count:
            raise IndexError("sample index out of range")
        return self._make(position, 1)[0]

    def __array__(self, dtype=None):
        values = self._make(0, self._count)
        return values if dtype is None else values.astype(dtype)


class RawCapture:
    """A record's raw samples, memory-mapped and not read until used.

    ``samples`` is a read-only numpy.memmap of the int16 or int32 samples as
    the file stores them (within the cap unless ``whole``). ``amplitude``
    and ``time`` are ScaledSamples: ``capture.amplitude[a:b]`` gives the
    same float32 values ``korvane.load(path, start=a, stop=b).amplitude``
    holds, computed on access. ``settings``, ``unit``, ``time_step`` and
    ``source`` as for Capture.
    """

    def __init__(self, path, fields):
        count = fields["record_samples"]
        dtype = "<i4" if fields["sample_width"] == 4 else "<i2"
        if count > 0:
            self.samples = np.memmap(path, dtype=dtype, mode="r", offset=200, shape=(count,))
        else:
            self.samples = np.empty(0, dtype=dtype)
        self.first = 0
        self.settings = json.loads(fields["settings_json"])
        self.unit = fields["unit"]
        self.time_step = fields["time_step"]
        self.source = fields["source"]
        step = fields["amplitude_step"]
        samples = self.samples
        self.amplitude = ScaledSamples(
            lambda first, n: _korvane.scale_raw_samples(
                np.ascontiguousarray(samples[first:first + n]), step), count)
        self.time = ScaledSamples(
            lambda first, n: _korvane.sample_times(self.time_step, first, n), count)

    def __len__(self):
        return len(self.samples)

    def __repr__(self):
        return (f"<korvane.RawCapture {self.source or 'unknown source'}, {len(self)} samples, "
                f"step {self.time_step!r} s, unit {self.unit}>")
