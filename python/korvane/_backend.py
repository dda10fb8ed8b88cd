"""The one place that chooses what the package runs on: the compiled module
_korvane, or NumPy alone (_pure) where that module is missing or
KORVANE_PURE_PYTHON=1 asks for it. Both give the same fields and the same
values, bit for bit; only the compiled one converts."""

import json
import os
from typing import Any, Dict, Optional

import numpy as np

from . import _pure

try:
    if os.environ.get("KORVANE_PURE_PYTHON", "") not in ("", "0"):
        raise ImportError("KORVANE_PURE_PYTHON is set")
    from . import _korvane as compiled
except ImportError as missing:
    compiled = None  # type: ignore[assignment]
    why_pure = str(missing)
else:
    why_pure = ""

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


def load(path: bytes, whole: bool, start: Optional[int], stop: Optional[int]) -> Fields:
    if compiled is None:
        return counts_as_ints(_pure.load(path, whole, start, stop))
    return counts_as_ints(_with_settings(compiled.load(path, whole, start, stop)))


def scale_raw_samples(raw: np.ndarray, amplitude_step: float) -> np.ndarray:
    if compiled is None:
        return _pure.scale_raw_samples(raw, amplitude_step)
    return compiled.scale_raw_samples(raw, amplitude_step)


def sample_times(time_step: float, first: int, count: int) -> np.ndarray:
    if compiled is None:
        return _pure.sample_times(time_step, first, count)
    return compiled.sample_times(time_step, first, count)
