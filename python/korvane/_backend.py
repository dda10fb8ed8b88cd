"""The one place that chooses what the package runs on: the compiled module
_korvane, or NumPy alone (_pure) where that module is missing or
KORVANE_PURE_PYTHON=1 asks for it. Both give the same fields and the same
values, bit for bit; only the compiled one converts."""

import importlib
import json
import os
from types import ModuleType
from typing import Any, Dict, Optional, Tuple

import numpy as np
import numpy.typing as npt

from . import _pure, _pure_window
from ._pure_window import ParsedBound

__all__ = ["compiled", "why_pure", "describe", "report", "load", "scale_raw_samples",
           "sample_times", "parse_sample_bound", "resolve_sample_window"]


def _compiled_part() -> Tuple[Optional[ModuleType], str]:
    """The compiled module, or None and why not."""
    if os.environ.get("KORVANE_PURE_PYTHON", "") not in ("", "0"):
        return None, "KORVANE_PURE_PYTHON is set"
    try:
        return importlib.import_module(".._korvane", __name__), ""
    except ImportError as missing:
        return None, str(missing)


compiled, why_pure = _compiled_part()

Fields = Dict[str, Any]


def _with_settings(fields: Dict[str, Any]) -> Fields:
    fields["settings"] = json.loads(fields.pop("settings_json"))
    return fields


def counts_as_ints(fields: Fields) -> Fields:
    """The settings that count (samples, points) as ints; the exports store
    them as JSON numbers, which read back as floats."""
    for name in ("Record Length", "Sample Count"):
        entry = fields["settings"].get(name)
        if entry is not None and isinstance(entry.get("value"), float):
            entry["value"] = int(entry["value"])
    return fields


def describe(path: bytes, whole: bool) -> Fields:
    if compiled is None:
        return counts_as_ints(_pure.describe(path, whole))
    return counts_as_ints(_with_settings(compiled.describe(path, whole)))


def report(path: bytes, whole: bool) -> Fields:
    """The header report, as --info --json gives its fields."""
    if compiled is None:
        fields: Fields = _pure.report(path, whole)
    else:
        fields = json.loads(compiled.report(path, whole))
    return counts_as_ints({"settings": fields})["settings"]  # type: ignore[no-any-return]


def load(path: bytes, whole: bool, start: Optional[int], stop: Optional[int]) -> Fields:
    if compiled is None:
        return counts_as_ints(_pure.load(path, whole, start, stop))
    return counts_as_ints(_with_settings(compiled.load(path, whole, start, stop)))


def scale_raw_samples(raw: npt.NDArray[Any], amplitude_step: float) -> npt.NDArray[np.float32]:
    if compiled is None:
        return _pure.scale_raw_samples(raw, amplitude_step)
    amplitudes: npt.NDArray[np.float32] = compiled.scale_raw_samples(raw, amplitude_step)
    return amplitudes


def sample_times(time_step: float, first: int, count: int) -> npt.NDArray[np.float64]:
    if compiled is None:
        return _pure.sample_times(time_step, first, count)
    times: npt.NDArray[np.float64] = compiled.sample_times(time_step, first, count)
    return times


def parse_sample_bound(text: str) -> ParsedBound:
    """The bound a text names as the command line reads it: an int index, a
    float time in seconds, or None."""
    if compiled is None:
        return _pure_window.parse_sample_bound(text)
    bound: ParsedBound = compiled.parse_sample_bound(text)
    return bound


def resolve_sample_window(start: ParsedBound, stop: ParsedBound, sample_count: int,
                          time_step: float) -> Optional[Tuple[int, int]]:
    """(first, count) of the window as the command line places it, or None
    when a bound is a time and the time step is not a positive number."""
    if compiled is None:
        return _pure_window.resolve_sample_window(start, stop, sample_count, time_step)
    window: Optional[Tuple[int, int]] = compiled.resolve_sample_window(start, stop, sample_count,
                                                                        time_step)
    return window
