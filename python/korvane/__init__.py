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
unless ``whole=True``. Every failure raises ConversionError (an OSError)
with korvane-convert's reason. The samples are read and computed without
the GIL, so other threads go on meanwhile, and Ctrl-C stops a load or a
conversion cleanly: no partial output, nothing left allocated.

Functions: load, info, convert. Classes: Capture, RawCapture,
ConversionError.
"""

import os

from . import _korvane
from .capture import Capture, RawCapture, ScaledSamples
from .errors import ConversionError

__all__ = ["load", "info", "convert", "Capture", "RawCapture", "ConversionError"]


def _path(path):
    return os.fsdecode(os.fspath(path))


def load(path, whole=False, start=None, stop=None, raw=False):
    """Read a waveform file into a Capture.

    ``time`` and ``amplitude`` hold the samples ``start:stop`` (Python's
    slice rules: negative counts from the end, None for either end, an
    empty window when stop <= start) of the record, which is the samples
    within the 256 MiB cap, or every sample with ``whole=True``. Only that
    window is read and computed; its times are those of the whole record
    (the window's first time is start x time step).

    ``raw=True`` reads nothing and returns a RawCapture instead: the raw
    samples memory-mapped, their values made on access. That is the way
    into a ``whole`` capture larger than memory, whose arrays load refuses
    (ConversionError, ENOMEM) before reading a byte.

    Raises ConversionError for a file that cannot be loaded: missing, not
    readable, shorter than its header, or no sample after it.
    """
    path = _path(path)
    if raw:
        if start is not None or stop is not None:
            raise ValueError("raw=True maps the whole record: index capture.samples instead")
        return RawCapture(path, _korvane.describe(path, bool(whole)))
    fields = _korvane.load(path, bool(whole), start, stop)
    filled = fields["filled"]
    time, amplitude = fields["time"], fields["amplitude"]
    if filled < len(time):  # the file shrank while it was read
        time, amplitude = time[:filled], amplitude[:filled]
    return Capture(fields, time, amplitude)


def info(path, whole=False):
    """The settings dict of a waveform file, without reading its samples:
    the same dict as Capture.settings (the twelve labelled settings, the
    file's name, the sample count, the time step, whether it was cut at the
    cap). Raises ConversionError as load does (except for a file without
    samples, whose settings it gives)."""
    import json

    return json.loads(_korvane.describe(_path(path), bool(whole))["settings_json"])


def convert(path, output, format=None, overwrite=False, rows=None, whole=False, progress=None,
            wav_volts=False):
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
    rather than the samples as integer PCM (``--wav-volts``).

    A combination korvane-convert refuses raises ValueError with its words;
    a failed conversion raises ConversionError, leaving the output as it
    was.
    """
    if rows is not None and (isinstance(rows, bool) or not isinstance(rows, int)):
        raise TypeError("rows must be an int")
    if progress is not None and not callable(progress):
        raise TypeError("progress must be callable")
    _korvane.convert(_path(path), _path(output), None if format is None else str(format),
                     bool(overwrite), rows, bool(whole), bool(wav_volts), progress)
