"""What korvane.load and korvane.open_raw return: arrays of a record's
values and its settings, or its raw samples read as they are indexed."""

import io
import os
import threading
from typing import Any, Callable, Dict, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

from .errors import ConversionError

Settings = Dict[str, Dict[str, Any]]
HEADER_SIZE = 200


class Capture:
    """The samples of one waveform file (or a window of them) as arrays.

    ``time`` (float64) holds the time of each sample in seconds, the time of
    sample i of the whole record as i x ``time_step``; ``amplitude``
    (float32) its amplitude in ``unit``: bit for bit the values korvane's
    npz export stores. ``first`` is the record's sample at index 0.
    ``settings`` is the dict of the settings the exports store, each a dict
    with "text", and "value" (a float, an int for the counts, a bool, or
    None when not finite) and "unit" where it has them; ``source`` the
    channel ("CH1", ...), "" for an unknown code. ``len()`` is the number of
    samples held.
    """

    time: npt.NDArray[np.float64]
    amplitude: npt.NDArray[np.float32]
    first: int
    settings: Settings
    unit: str
    time_step: float
    source: str

    def __init__(self, fields: Dict[str, Any], time: npt.NDArray[np.float64],
                 amplitude: npt.NDArray[np.float32]):
        self.time = time
        self.amplitude = amplitude
        self.first = fields["first"]
        self.settings = fields["settings"]
        self.unit = fields["unit"]
        self.time_step = fields["time_step"]
        self.source = fields["source"]
        self._column = fields["column"]

    def __len__(self) -> int:
        return len(self.amplitude)

    def __repr__(self) -> str:
        return (f"<korvane.Capture {self.source or 'unknown source'}, {len(self)} samples "
                f"from sample {self.first}, step {self.time_step!r} s, unit {self.unit}>")

    def to_pandas(self) -> Any:
        """A pandas DataFrame with the plain csv's columns: ``time_s``
        (float64) and ``voltage_V`` or ``current_A`` (float32). The arrays
        are not copied where pandas can avoid it. Needs pandas, which is
        imported only here."""
        import pandas as pd  # type: ignore[import]

        return pd.DataFrame({"time_s": self.time, self._column: self.amplitude}, copy=False)


Index = Any  # whatever NumPy takes as the index of a 1-d array
# What an index selects: a slice's range, or positions (an int64 array of
# the result's shape, or a 0-d one for a single sample).
Selection = Union[range, npt.NDArray[np.int64]]


def select(index: Index, count: int) -> Selection:
    """The samples index selects of count, with NumPy's rules and its
    IndexError, without making an array of count positions for the common
    indices (an integer, a slice, integer arrays, a boolean mask)."""
    if isinstance(index, slice):
        return range(*index.indices(count))
    if not isinstance(index, (bool, np.bool_, tuple)) and np.ndim(index) == 0:
        try:
            position = int(np.intp(index.__index__()))  # what NumPy takes as an integer
        except (AttributeError, TypeError):
            pass
        else:
            if not -count <= position < count:
                raise IndexError(f"index {position} is out of bounds for axis 0 with size "
                                 f"{count}")
            return np.array(position % count if count else position, dtype=np.int64)
    if isinstance(index, (list, np.ndarray)):
        positions = np.asarray(index)
        if positions.dtype == bool and positions.ndim == 1 and len(positions) == count:
            return np.flatnonzero(positions).astype(np.int64)
        if positions.size == 0 and positions.dtype == np.float64 and isinstance(index, list):
            return np.zeros(positions.shape, dtype=np.int64)
        if positions.dtype.kind in "iu" and positions.ndim >= 1:
            positions = positions.astype(np.int64)
            outside = (positions < -count) | (positions >= count)
            if outside.any():
                raise IndexError(f"index {positions[outside][0]} is out of bounds for axis 0 "
                                 f"with size {count}")
            return np.where(positions < 0, positions + count, positions)
    # Anything else (Ellipsis, None, tuples, masks of another shape): asked
    # of NumPy itself, over the positions.
    return np.arange(count, dtype=np.int64)[index]


class ScaledSamples:
    """Values of a raw record made when indexed: ``view[a:b]`` (any index
    NumPy takes on the loaded array, with the same result and IndexError)
    gives the amplitudes (or times) of those samples only."""

    def __init__(self, make: Callable[[Selection], npt.NDArray[Any]], count: int):
        self._make = make
        self._count = count

    def __len__(self) -> int:
        return self._count

    def __getitem__(self, index: Index) -> Any:
        values = self._make(select(index, self._count))
        return values[()] if values.ndim == 0 else values

    def __array__(self, dtype: Any = None) -> npt.NDArray[Any]:
        values = self._make(range(self._count))
        return values if dtype is None else values.astype(dtype)


class RawSamples(ScaledSamples):
    """A record's raw samples in the file, read when indexed: ``samples[a:b]``
    (any index NumPy takes) reads those samples only, as int16 or int32, so a
    record larger than memory is read a stretch at a time. They are read,
    not mapped, so a file that shrinks meanwhile raises ConversionError
    instead of ending the process. ``np.asarray(samples)`` reads them all."""

    def __init__(self, path: bytes, width: int, count: int):
        super().__init__(self.read, count)
        self.dtype = np.dtype("<i4" if width == 4 else "<i2")
        self._path = path
        self._file: Optional[io.FileIO] = None
        self._reading = threading.Lock()  # one position for every thread

    @property
    def shape(self) -> Tuple[int]:
        return (self._count,)

    def _failure(self, error: OSError, words: str) -> ConversionError:
        reason = f"{words}: {os.strerror(error.errno)}" if error.errno else words
        return ConversionError(error.errno, reason, os.fsdecode(self._path))

    def _read_range(self, first: int, count: int) -> npt.NDArray[Any]:
        width = self.dtype.itemsize
        data = np.empty(count * width, dtype=np.uint8)
        view = data.data
        got = 0
        with self._reading:
            if self._file is None:
                try:
                    self._file = open(self._path, "rb", buffering=0)
                except OSError as error:
                    raise self._failure(error, "cannot open") from None
            try:
                self._file.seek(HEADER_SIZE + first * width)
                while got < len(data):
                    arrived = self._file.readinto(view[got:got + (1 << 24)])
                    if not arrived:
                        raise ConversionError(
                            None, f"the file is now shorter than its samples {first}:"
                            f"{first + count} ({HEADER_SIZE + first * width + got} bytes at most)",
                            os.fsdecode(self._path))
                    got += arrived
            except OSError as error:
                if isinstance(error, ConversionError):
                    raise
                raise self._failure(error, "cannot read") from None
        return data.view(self.dtype)

    def read(self, selection: Selection) -> npt.NDArray[Any]:
        """The samples of a selection (select()), in its shape."""
        if isinstance(selection, range):
            if len(selection) == 0:
                return np.empty(0, dtype=self.dtype)
            low = min(selection[0], selection[-1])
            block = self._read_range(low, abs(selection[-1] - selection[0]) + 1)
            step = selection.step
            return block[::step] if step > 0 else block[::-1][::-step]
        if selection.size == 0:
            return np.empty(selection.shape, dtype=self.dtype)
        flat = selection.reshape(-1)
        low, high = int(flat.min()), int(flat.max())
        if (high - low + 1) <= max(1 << 22, 16 * flat.size):
            picked: npt.NDArray[Any] = self._read_range(low, high - low + 1)[selection - low]
            return picked
        # Far apart: each distinct sample read on its own.
        wanted, where = np.unique(flat, return_inverse=True)
        values = np.concatenate([self._read_range(int(i), 1) for i in wanted])
        gathered: npt.NDArray[Any] = values[where].reshape(selection.shape)
        return gathered


class RawCapture:
    """A record's raw samples, in the file and not read until used.

    ``samples`` (RawSamples) gives the int16 or int32 samples as the file
    stores them (within the cap unless ``whole``). ``amplitude`` and
    ``time`` are ScaledSamples: ``capture.amplitude[a:b]`` gives the same
    float32 values ``korvane.load(path, start=a, stop=b).amplitude`` holds,
    computed on access. ``settings``, ``unit``, ``time_step`` and
    ``source`` as for Capture.
    """

    def __init__(self, path: bytes, fields: Dict[str, Any],
                 scale: Callable[[npt.NDArray[Any], float], npt.NDArray[Any]],
                 times: Callable[[float, int, int], npt.NDArray[Any]]):
        count = fields["record_samples"]
        self.samples = RawSamples(path, fields["sample_width"], count)
        self.first = 0
        self.settings: Settings = fields["settings"]
        self.unit: str = fields["unit"]
        self.time_step: float = fields["time_step"]
        self.source: str = fields["source"]
        step = fields["amplitude_step"]
        samples = self.samples

        def amplitudes(selection: Selection) -> npt.NDArray[Any]:
            raw = samples.read(selection)
            return scale(np.ascontiguousarray(raw).reshape(-1), step).reshape(raw.shape)

        def sample_times(selection: Selection) -> npt.NDArray[Any]:
            if isinstance(selection, range) and selection.step == 1:
                return times(self.time_step, selection.start, len(selection))
            positions = np.asarray(selection, dtype=np.int64)
            with np.errstate(all="ignore"):
                return positions.astype(np.float64) * np.float64(self.time_step)

        self.amplitude = ScaledSamples(amplitudes, count)
        self.time = ScaledSamples(sample_times, count)

    def __len__(self) -> int:
        return len(self.samples)

    def __repr__(self) -> str:
        return (f"<korvane.RawCapture {self.source or 'unknown source'}, {len(self)} samples, "
                f"step {self.time_step!r} s, unit {self.unit}>")
