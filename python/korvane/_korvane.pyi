# The compiled part of korvane (python/module.cpp); the package's Python
# part calls it through _backend.py, and _pure.py has the same entries.
from typing import Any, Callable, Dict, List, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

def load(path: bytes, whole: bool, start: Optional[int], stop: Optional[int]) -> Dict[str, Any]:
    """The record's fields and the arrays of the samples start:stop."""

def describe(path: bytes, whole: bool) -> Dict[str, Any]:
    """The record's fields without its samples."""

def report(path: bytes, whole: bool) -> str:
    """The header report of --info --json: its fields as one JSON object."""

def convert(input: bytes, output: bytes, format: Optional[str], overwrite: bool,
            rows: Optional[int], whole: bool, wav_volts: bool,
            start: Union[int, float, None], stop: Union[int, float, None],
            progress: Optional[Callable[[int], object]]) -> Dict[str, Any]:
    """Converts input into output as korvane-convert -f FORMAT -o OUTPUT INPUT does."""

def scale_raw_samples(raw: npt.NDArray[Any], amplitude_step: float) -> npt.NDArray[np.float32]:
    """The amplitudes of raw int16 or int32 samples."""

def sample_times(time_step: float, first: int, count: int) -> npt.NDArray[np.float64]:
    """The times of samples first .. first + count - 1."""

def parse_sample_bound(text: str) -> Union[int, float, None]:
    """The bound a text names: an int index, a float time in seconds, or None."""

def resolve_sample_window(start: Union[int, float, None], stop: Union[int, float, None],
                          sample_count: int, time_step: float) -> Optional[Tuple[int, int]]:
    """(first, count) of the window, or None when a time meets no positive time step."""
