"""Korvane for Python: oscilloscope waveform files straight into NumPy.

A waveform file (a 200-byte header with the acquisition settings, then
signed 16- or 32-bit samples) becomes arrays of exactly the values every
other Korvane output holds::

    import korvane
    capture = korvane.load("cap1.wfm")
    capture.time, capture.amplitude       # float64 seconds, float32 volts
    capture.settings["Sample Count"]["value"]
    frame = capture.to_pandas()           # time_s, voltage_V
    korvane.convert("cap1.wfm", "cap1.npz", progress=print)

At most 268435456 sample bytes (256 MiB) are read, as korvane-convert does,
unless ``whole=True``. Every failure raises ConversionError, an OSError
that is also the subclass its errno names (FileNotFoundError, ...). With
the compiled part the samples are read and computed without the GIL, so
other threads go on meanwhile; Ctrl-C stops every call cleanly: no partial
output, nothing left allocated. Without it (or with KORVANE_PURE_PYTHON=1)
everything but convert runs on NumPy alone, with the same values.

Functions: load, open_raw, info, convert. Classes: Capture, RawCapture,
ConversionError.
"""

import os
import warnings
from typing import Any, Callable, Dict, Optional, Tuple

from . import _arguments, _backend
from ._arguments import Bound, PathArgument
from ._version import __version__
from .capture import Capture, RawCapture, RawSamples, ScaledSamples
from .errors import ConversionError
from .result import ConversionResult

__all__ = ["load", "open_raw", "info", "convert", "Capture", "RawCapture", "RawSamples",
           "ScaledSamples", "ConversionError", "ConversionResult", "__version__"]

Settings = Dict[str, Dict[str, Any]]


def _window(path: bytes, whole: bool, start: Bound,
            stop: Bound) -> Tuple[Optional[int], Optional[int]]:
    """The bounds as sample indices, placed as the command line places
    them; a time needs the record's time step and sample count, read first
    from the header (so not from a pipe, which is read once)."""
    first = _arguments.bound(start, "start")
    last = _arguments.bound(stop, "stop")
    times = [name for name, value in (("start", first), ("stop", last))
             if isinstance(value, float)]
    if not times:
        assert not isinstance(first, float) and not isinstance(last, float)
        return first, last
    if not os.path.isfile(path):
        raise ValueError(f"{times[0]} is a time, which needs a file to read the time step "
                         "from first, not a pipe: give a sample index")
    record = _backend.describe(path, whole)
    step = float(record["time_step"])
    window = _backend.resolve_sample_window(first, last, int(record["record_samples"]), step)
    if window is None:
        raise ValueError(f"{times[0]} is a time, but the record's time step ({step!r} s) "
                         "is not a positive number: give a sample index")
    return window[0], window[0] + window[1]


def load(path: PathArgument, whole: bool = False, start: Bound = None, stop: Bound = None,
         raw: bool = False) -> Capture:
    """Read a waveform file into a Capture.

    ``time`` and ``amplitude`` hold the samples ``start:stop`` of the
    record, which is the samples within the 256 MiB cap, or every sample
    with ``whole=True``. Each bound is a sample index with Python's slice
    rules (any integer, NumPy's too; negative counts from the end; None for
    either end; an empty window when stop <= start), or a time from the
    record's first sample with its unit as a string ("1.5ms"; s, ms, us,
    ns), which stands for the first sample whose time (index x time step,
    in double) is at or after the double nearest that decimal: the sample
    ``korvane-convert --start 1.5ms`` names (a time needs a file, not a
    pipe, since the header is read first for the time step).
    Only that window is read and computed; its times are those of the whole
    record (the window's first time is start x time step).

    Raises ConversionError for a file that cannot be loaded: missing, not
    readable, shorter than its header, or no sample after it; and for
    arrays larger than the memory available, before reading a byte (load a
    window, or use open_raw).

    ``raw=True`` is the former spelling of open_raw(path, whole) and warns
    that it is deprecated.
    """
    name = _arguments.file_path(path)
    whole = _arguments.flag(whole, "whole")
    if _arguments.flag(raw, "raw"):
        warnings.warn("korvane.load(raw=True) is deprecated: use korvane.open_raw(path)",
                      DeprecationWarning, stacklevel=2)
        if start is not None or stop is not None:
            raise ValueError("raw=True maps the whole record: index capture.samples instead")
        return open_raw(path, whole)  # type: ignore[return-value]
    first, last = _window(name, whole, start, stop)
    fields = _backend.load(name, whole, first, last)
    filled = fields["filled"]
    time, amplitude = fields["time"], fields["amplitude"]
    if filled < len(time):  # the file shrank while it was read
        time, amplitude = time[:filled], amplitude[:filled]
    return Capture(fields, time, amplitude)


def open_raw(path: PathArgument, whole: bool = False) -> RawCapture:
    """The raw samples of a waveform file as a RawCapture, reading nothing
    but the header until they are indexed: the way into a ``whole`` capture
    larger than memory, whose arrays load refuses. Its ``samples``,
    ``amplitude`` and ``time`` take any index NumPy takes on a 1-d array
    (slices with any step, integer arrays and lists, boolean masks) and give
    what the loaded arrays would give there. Raises ConversionError as info
    does."""
    name = _arguments.file_path(path)
    fields = _backend.describe(name, _arguments.flag(whole, "whole"))
    return RawCapture(name, fields, _backend.scale_raw_samples, _backend.sample_times)


def info(path: PathArgument, whole: bool = False, start: Bound = None,
         stop: Bound = None) -> Settings:
    """The header report of a waveform file, without reading its samples:
    the same keys and values as ``korvane-convert --info --json`` gives for
    it (without its "file"). Each is a dict with the table's words as
    "text", the exact "value" where there is one (a float, an int for the
    counts, a bool; None when not finite), and "unit" and "note" where it
    has them: the table's settings ("Record Length", "Sample Interval",
    ...), then "Sample Width", "Sample Count", "Span", "Time Step",
    "Amplitude Step", "File Size" and "Samples Truncated". With ``start`` or
    ``stop`` (as for load), "Sample Count" is the window's and "First
    Sample" its first sample. Raises ConversionError as load does (except
    for a file without samples, whose report it gives)."""
    name = _arguments.file_path(path)
    whole = _arguments.flag(whole, "whole")
    first, last = _window(name, whole, start, stop)
    report: Settings = _backend.report(name, whole)
    if start is not None or stop is not None:
        begin, end, _ = slice(first, last).indices(report["Sample Count"]["value"])
        count = max(end - begin, 0)
        report["Sample Count"] = {"text": str(count), "value": count}
        report["First Sample"] = {"text": str(begin), "value": begin}
    return report


def convert(path: PathArgument, output: PathArgument, format: Optional[str] = None,
            overwrite: bool = False, rows: Optional[int] = None, whole: bool = False,
            progress: Optional[Callable[[int], object]] = None,
            wav_volts: bool = False, start: Bound = None,
            stop: Bound = None) -> ConversionResult:
    """Convert a waveform file into output, exactly as
    ``korvane-convert -f FORMAT -o OUTPUT PATH`` does.

    ``format`` is one of the formats this build writes ("table", "csv",
    "xlsx", "npz", "mat", "sr", "wav"); None takes it from the output's
    extension as korvane-convert does (".xlsx", ".npz", ".mat", ".sr",
    ".wav"; anything else, ".csv" too, is the legacy table, appended to an
    existing file). ``overwrite`` replaces an existing output of a new-file
    format, ``rows`` summarises csv and xlsx to at most that many rows, and
    ``whole`` reads past the 256 MiB cap. ``progress``, a callable, receives
    the percent (0 to 100) as the conversion goes, on the calling thread.
    ``wav_volts`` writes a wav file's amplitudes as 32-bit floats in volts
    rather than the samples as integer PCM (``--wav-volts``). ``start`` and
    ``stop`` convert only the samples ``start:stop``, as load reads them
    and as ``--start`` and ``--stop`` do (an index, or a time as a string,
    "1.5ms"); their times stay those of the whole record. A window that
    holds no sample raises ConversionError.

    Returns a ConversionResult: the output, the format, the samples
    converted, the rows written (table, csv, xlsx), the window converted
    (the first sample written and the one after the last), and whether the
    cap cut the input.

    A combination korvane-convert refuses raises ValueError naming the
    arguments; a failed conversion raises ConversionError. When the call
    raises, whatever the reason (a failure, the progress callback, Ctrl-C,
    even as the conversion ends), the output is as it was: a new file
    absent, an appended table cut back, a replaced file put back. Needs the
    compiled part: without it, raises NotImplementedError.
    """
    source = _arguments.file_path(path)
    target = _arguments.file_path(output, "output")
    if format is not None and not isinstance(format, str):
        raise TypeError(f"format must be a str or None, not {type(format).__name__}")
    overwrite = _arguments.flag(overwrite, "overwrite")
    whole = _arguments.flag(whole, "whole")
    wav_volts = _arguments.flag(wav_volts, "wav_volts")
    count = _arguments.rows(rows)
    first = _arguments.bound(start, "start")
    last = _arguments.bound(stop, "stop")
    _arguments.callback(progress, "progress")
    if _backend.compiled is None:
        raise NotImplementedError("korvane.convert needs the compiled part of korvane, which "
                                  f"this installation lacks ({_backend.why_pure}); load, "
                                  "open_raw and info work without it")
    fields = _backend.compiled.convert(source, target, format, overwrite, count, whole, wav_volts,
                                       first, last, progress)
    return ConversionResult(output=os.fsdecode(target), **fields)
