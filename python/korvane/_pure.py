"""The package without its compiled part: the same records, settings and
values from NumPy alone, bit for bit, by the core's rules (slower, and
holding the GIL between NumPy's loops). The entries mirror the compiled
module's (_korvane.pyi) and return the same fields."""

import errno
import io
import os
import stat
import struct
import time
from typing import Any, Dict, List, NoReturn, Optional, Tuple

import numpy as np
import numpy.typing as npt

from ._legacy_numbers import exponential_text, fixed_text, shortest_text
from .errors import ConversionError

HEADER_SIZE = 200
SAMPLE_CAP = 1 << 28  # the sample bytes read unless whole, as the core reads
NO_LIMIT = (1 << 63) - 1
# Reads in pieces this large, so that Ctrl-C is seen between them.
_PIECE = 1 << 24

_SOURCES = {1: "CH1", 2: "CH2", 3: "CH3", 4: "CH4", 33: "REF1", 34: "REF2", 35: "REF3",
            36: "REF4", 65: "MATH"}

Fields = Dict[str, Any]


def _fail(code: Optional[int], reason: str, path: bytes) -> NoReturn:
    raise ConversionError(code, reason, os.fsdecode(path))


def _system_reason(words: str, error: OSError) -> str:
    return f"{words}: {os.strerror(error.errno)}" if error.errno else words


def _read_up_to(file: io.FileIO, size: int, path: bytes, into: Optional[bytearray] = None) -> int:
    """Reads up to size bytes (appended to into, when given); fewer only at
    the end of the file."""
    got = 0
    while got < size:
        try:
            piece = file.read(min(size - got, _PIECE))
        except OSError as error:
            _fail(error.errno, _system_reason("cannot read", error), path)
        if not piece:
            break
        got += len(piece)
        if into is not None:
            into += piece
    return got


def _bytes_text(count: int) -> str:
    return f"{count} byte" if count == 1 else f"{count} bytes"


class _Opened:
    """An input after its header: a file of known size, or a stream read
    into memory up to one byte past the limit (keep_stream), or counted to
    its end, as the core reads them."""

    def __init__(self, path: bytes, limit: int, measure_stream: bool, keep_stream: bool):
        if os.path.isdir(path):
            _fail(errno.EISDIR, "is a folder, not a waveform file", path)
        try:
            self.file: io.FileIO = open(path, "rb", buffering=0)
        except OSError as error:
            _fail(error.errno, _system_reason("cannot open", error), path)
        try:
            mode = os.fstat(self.file.fileno()).st_mode
            size: Optional[int] = os.fstat(self.file.fileno()).st_size
            if not stat.S_ISREG(mode):
                size = None
            header = bytearray()
            arrived = _read_up_to(self.file, HEADER_SIZE, path, header)
            if arrived < HEADER_SIZE:
                if size is None and measure_stream:
                    size = arrived
                shorter = "shorter than the 200-byte header"
                _fail(None, shorter if size is None else f"{_bytes_text(size)}, {shorter}", path)
            self.header = bytes(header)
            self.stream: Optional[bytearray] = None
            if size is None:
                # Kept up to one byte past the limit, as the core copies a
                # pipe; only counted to its end for the header alone.
                held = bytearray() if keep_stream else None
                wanted = min(limit, NO_LIMIT - 1) + 1 if keep_stream else NO_LIMIT
                size = HEADER_SIZE + _read_up_to(self.file, wanted, path, held)
                self.stream = held
            self.input_bytes = size
            area = size - HEADER_SIZE
            self.sample_bytes = min(area, limit)
            self.truncated = area > limit
        except BaseException:
            self.file.close()
            raise

    def read(self, offset: int, size: int, path: bytes) -> npt.NDArray[np.uint8]:
        """The sample bytes offset .. offset + size - 1, fewer where the
        file ends (it shrank)."""
        if self.stream is not None:
            return np.frombuffer(self.stream, dtype=np.uint8)[offset:offset + size]
        self.file.seek(HEADER_SIZE + offset)
        data = np.empty(size, dtype=np.uint8)
        view = data.data
        got = 0
        while got < size:
            try:
                arrived = self.file.readinto(view[got:got + _PIECE])
            except OSError as error:
                _fail(error.errno, _system_reason("cannot read", error), path)
            if not arrived:
                break
            got += arrived
        return data[:got]

    def close(self) -> None:
        self.file.close()


def _float32(value: Any) -> float:
    with np.errstate(all="ignore"):
        return float(np.float32(value))


class _Quantities:
    """The header's settings in the legacy precision, in the table's order
    of operations (the printed digits depend on it)."""

    def __init__(self, header: bytes):
        def int32(offset: int) -> int:
            return int(struct.unpack_from("<i", header, offset)[0])

        def float64(offset: int) -> float:
            return float(struct.unpack_from("<d", header, offset)[0])

        span = (int32(8) - int32(4) + 1) & 0xFFFFFFFF
        self.span = span - (1 << 32) if span >= 1 << 31 else span
        self.record_length = _float32(np.int32(int32(20)))
        # Kept as read: a signaling NaN stays signaling in its text.
        self.horizontal_scale = float64(104)
        self.probe_attenuation = float(struct.unpack_from("<f", header, 48)[0])
        with np.errstate(all="ignore"):
            step = np.float64(self.span) * np.float64(self.horizontal_scale)
            step = step / np.float64(50.0)
            self.time_step = float(step / np.float64(self.record_length))
            scaled = np.float64(self.probe_attenuation) * np.float64(float64(112))
            self.amplitude_step = float(scaled / np.float64(50.0))
            self.vertical_scale = float(scaled)
            self.sample_interval = _float32(np.float64(1.0) / np.float64(float64(64)))
            trigger = np.float64(float(struct.unpack_from("<q", header, 56)[0]))
            self.trigger_seconds = _float32(trigger * np.float64(1e-13))
        self.vertical_offset = _float32(np.int32(int32(32)))
        self.source = _SOURCES.get(int32(72), "")
        current = int32(44) == 2
        self.unit = "A" if current else "V"
        self.vertical_units = "A/grid" if current else "V/grid"
        self.column = "current_A" if current else "voltage_V"
        self.sample_width = 4 if int32(120) == 32 else 2


def _file_name(path: bytes) -> bytes:
    """The name after the folders, as korvane-convert names its input."""
    separators = b"/\\" if os.name == "nt" else b"/"
    return path[max(path.rfind(bytes([c])) for c in separators) + 1:]


def _number(value: float, text: str, unit: str) -> Dict[str, Any]:
    entry: Dict[str, Any] = {"text": text, "value": value if np.isfinite(value) else None}
    if unit:
        entry["unit"] = unit
    return entry


def _settings(q: _Quantities, path: bytes, count: int, truncated: bool) -> Dict[str, Any]:
    """The settings the exports store, as their JSON gives them."""
    now = time.localtime()
    rows: List[Tuple[str, Dict[str, Any]]] = [
        ("GenTime", {"text": time.strftime("%Y-%m-%d %H:%M", now)}),
        ("FileName", {"text": ""}),
        ("Record Length", _number(q.record_length, fixed_text(q.record_length) + " Points",
                                  "Points")),
        ("Sample Interval", _number(q.sample_interval, exponential_text(q.sample_interval)
                                    + " s", "s")),
        # The table has always written a capital S after the trigger time.
        ("Trigger Time", _number(q.trigger_seconds, exponential_text(q.trigger_seconds) + " S",
                                 "s")),
        ("Source", {"text": q.source}),
        ("Vertical Units", {"text": q.vertical_units}),
        ("Vertical Scale", _number(q.vertical_scale, exponential_text(q.vertical_scale),
                                   q.vertical_units)),
        ("Vertical Offset", _number(q.vertical_offset, exponential_text(q.vertical_offset), "")),
        ("Horizontal Units", {"text": "s/grid"}),
        ("Horizontal Scale", _number(q.horizontal_scale, exponential_text(q.horizontal_scale),
                                     "s/grid")),
        ("Probe Atten", _number(q.probe_attenuation, exponential_text(q.probe_attenuation),
                                "")),
        ("File", {"text": _file_name(path).decode("utf-8", "replace")}),
        ("Sample Count", _number(float(count), str(count), "")),
        ("Time Step", _number(q.time_step, shortest_text(q.time_step), "s")),
        ("Samples Truncated", {"text": "yes" if truncated else "no", "value": truncated}),
    ]
    return dict(rows)


def _report_number(value: float, text: str, unit: str, note: str = "") -> Dict[str, Any]:
    entry = _number(value, text, unit)
    if note:
        entry["note"] = note
    return entry


def _report_count(count: int, text: str, unit: str = "", note: str = "") -> Dict[str, Any]:
    entry: Dict[str, Any] = {"text": text, "value": count}
    if unit:
        entry["unit"] = unit
    if note:
        entry["note"] = note
    return entry


def report(path: bytes, whole: bool) -> Dict[str, Any]:
    """The header report, as --info gives it: the table's settings with
    its words, what the header and the size imply, and whether the cap cut
    the samples."""
    opened = _Opened(path, _limit(whole), measure_stream=True, keep_stream=False)
    opened.close()
    q = _Quantities(opened.header)
    header = opened.header
    settings = _settings(q, path, 0, opened.truncated)
    fields: Dict[str, Any] = {}
    for name in ("Record Length", "Sample Interval", "Trigger Time", "Source", "Vertical Units",
                 "Vertical Scale", "Vertical Offset", "Horizontal Units", "Horizontal Scale",
                 "Probe Atten"):
        fields[name] = settings[name]
    if not q.source:
        code = struct.unpack_from("<i", header, 72)[0]
        fields["Source"] = {"text": "", "note": f"source code {code} has no name"}
    fields["Sample Width"] = _report_count(q.sample_width * 8, f"{q.sample_width * 8} bits",
                                           "bits")
    used = max(opened.sample_bytes, 0)
    count = used // q.sample_width
    note = ""
    if opened.truncated:
        note = (f"the first {used} sample bytes; "
                f"{opened.input_bytes - HEADER_SIZE - used} bytes after them are left out")
    elif used % q.sample_width:
        note = f"and {used % q.sample_width} trailing byte(s) that are left out"
    fields["Sample Count"] = _report_count(count, str(count), note=note)
    first, last = struct.unpack_from("<ii", header, 4)
    fields["Span"] = _report_count(q.span, str(q.span), note=f"from {first} to {last}")
    fields["Time Step"] = _report_number(q.time_step, exponential_text(q.time_step), "s",
                                         "between two rows of the table")
    fields["Amplitude Step"] = _report_number(q.amplitude_step,
                                              exponential_text(q.amplitude_step), q.unit,
                                              "per sample count")
    fields["File Size"] = _report_count(opened.input_bytes, str(opened.input_bytes), "bytes")
    fields["Samples Truncated"] = settings["Samples Truncated"]
    return fields


def _fields(q: _Quantities, path: bytes, count: int, truncated: bool) -> Fields:
    return {
        "settings": _settings(q, path, count, truncated),
        "unit": q.unit,
        "time_step": q.time_step,
        "amplitude_step": q.amplitude_step,
        "source": q.source,
        "column": q.column,
        "sample_width": q.sample_width,
        "record_samples": count,
        "truncated": truncated,
    }


def _limit(whole: bool) -> int:
    return NO_LIMIT if whole else SAMPLE_CAP


def describe(path: bytes, whole: bool) -> Fields:
    opened = _Opened(path, _limit(whole), measure_stream=True, keep_stream=False)
    opened.close()
    q = _Quantities(opened.header)
    count = max(opened.sample_bytes, 0) // q.sample_width
    return _fields(q, path, count, opened.truncated)


def _available_memory() -> int:
    try:
        with open("/proc/meminfo") as meminfo:
            for line in meminfo:
                if line.startswith("MemAvailable:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return -1


def load(path: bytes, whole: bool, start: Optional[int], stop: Optional[int]) -> Fields:
    opened = _Opened(path, _limit(whole), measure_stream=False, keep_stream=True)
    try:
        if opened.sample_bytes < 1:
            _fail(None, "no samples after the header", path)
        q = _Quantities(opened.header)
        count = opened.sample_bytes // q.sample_width
        first, end, _ = slice(start, stop).indices(count)
        window = max(end - first, 0)
        available = _available_memory()
        if available >= 0 and window * 12 > available:
            _fail(errno.ENOMEM, f"its arrays need {window * 12} bytes, more than the {available}"
                  " bytes of memory available: load a window (start, stop) or the raw samples"
                  " (korvane.open_raw)", path)
        data = opened.read(first * q.sample_width, window * q.sample_width, path)
    finally:
        opened.close()
    raw = data[:len(data) - len(data) % q.sample_width].view(raw_dtype(q.sample_width))
    fields = _fields(q, path, count, opened.truncated)
    fields["first"] = first
    fields["filled"] = len(raw)
    fields["time"] = sample_times(q.time_step, first, len(raw))
    fields["amplitude"] = scale_raw_samples(raw, q.amplitude_step)
    return fields


def raw_dtype(width: int) -> "np.dtype[Any]":
    return np.dtype("<i4" if width == 4 else "<i2")


def scale_raw_samples(raw: npt.NDArray[Any], amplitude_step: float) -> npt.NDArray[np.float32]:
    """A 16-bit sample converts to double exactly, a 32-bit one is rounded
    to float first; times the step in double, rounded to float."""
    with np.errstate(all="ignore"):
        wide = raw.astype(np.float32) if raw.dtype.itemsize == 4 else raw
        return (wide.astype(np.float64) * np.float64(amplitude_step)).astype(np.float32)


def sample_times(time_step: float, first: int, count: int) -> npt.NDArray[np.float64]:
    """Sample i's time is the double i x time step."""
    if first < 0 or count < 0:
        raise ValueError("samples before the record's start")
    # Every index up to 2^53 is exact in double, and so is the arange.
    with np.errstate(all="ignore"):
        return np.arange(first, first + count, dtype=np.float64) * np.float64(time_step)
