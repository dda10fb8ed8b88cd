"""The checks of the public functions' arguments: each wrong type raises
TypeError and each wrong value ValueError, naming the argument, before any
file is touched."""

import fractions
import math
import operator
import os
import re
from typing import Optional, SupportsIndex, Union

import numpy as np

PathArgument = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
# A sample index, or a time from the record's first sample ("1.5ms").
Bound = Union[SupportsIndex, str, None]

_TIME = re.compile(r"\s*(\d+(?:\.\d*)?|\.\d+)(?:[eE]([+-]?\d+))?\s*(s|ms|us|ns)\s*\Z")
_UNIT_POWERS = {"s": 0, "ms": 3, "us": 6, "ns": 9}


def file_path(path: PathArgument, name: str = "path") -> bytes:
    """The name as the system takes it, as open() accepts it: str (any, with
    the surrogates of os.fsdecode too), bytes or os.PathLike; a NUL in it is
    refused, as open() refuses it, rather than cutting the name short."""
    try:
        spelled = os.fspath(path)
    except TypeError:
        raise TypeError(f"{name} must be str, bytes or os.PathLike, not "
                        f"{type(path).__name__}") from None
    encoded = os.fsencode(spelled)
    if b"\0" in encoded:
        raise ValueError(f"{name} holds an embedded null character")
    return encoded


def flag(value: object, name: str) -> bool:
    if not isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{name} must be True or False, not {type(value).__name__}")
    return bool(value)


def integer(value: object, name: str) -> int:
    """Any integer, NumPy's too; not a bool, which is no count."""
    if isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{name} must be an integer, not bool")
    try:
        return operator.index(value)  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"{name} must be an integer, not {type(value).__name__}") from None


def rows(value: object) -> Optional[int]:
    if value is None:
        return None
    count = integer(value, "rows")
    if count < 1:
        raise ValueError(f"rows must be at least 1, not {count}")
    return count


def _time_bound(text: str, name: str, time_step: float) -> int:
    """The first sample whose time (i x time step) is at or after the time."""
    match = _TIME.match(text)
    if match is None:
        raise ValueError(f"{name} must be a sample index or a time with its unit (s, ms, us, "
                         f"ns), as \"1.5ms\", not {text!r}")
    digits, exponent, unit = match.groups()
    seconds = fractions.Fraction(digits) * fractions.Fraction(10) ** (
        int(exponent or 0) - _UNIT_POWERS[unit])
    if not (math.isfinite(time_step) and time_step > 0):
        raise ValueError(f"{name} is a time, but the record's time step ({time_step!r} s) "
                         "is not a positive number: give a sample index")
    step = fractions.Fraction(time_step)
    index = math.ceil(seconds / step)
    # The times are the doubles index x step, which may round either way.
    while index > 0 and fractions.Fraction(float(index - 1) * time_step) >= seconds:
        index -= 1
    while fractions.Fraction(float(index) * time_step) < seconds:
        index += 1
    return index


def bound(value: Bound, name: str, time_step: Optional[float] = None) -> Optional[int]:
    """A window bound: None, an integer (negative from the end), or a time
    with its unit. time_step is needed only for a time; None tells that the
    caller must ask again with it."""
    if value is None:
        return None
    if isinstance(value, str):
        if time_step is None:
            return None
        return _time_bound(value, name, time_step)
    return integer(value, name)


def callback(value: object, name: str) -> None:
    if value is not None and not callable(value):
        raise TypeError(f"{name} must be callable or None, not {type(value).__name__}")
