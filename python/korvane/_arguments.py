"""The checks of the public functions' arguments: each wrong type raises
TypeError and each wrong value ValueError, naming the argument, before any
file is touched."""

import operator
import os
from typing import Optional, SupportsIndex, Union

import numpy as np

from . import _backend
from ._pure_window import ParsedBound

PathArgument = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
# A sample index, or a time from the record's first sample ("1.5ms").
Bound = Union[SupportsIndex, str, None]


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


def bound(value: Bound, name: str) -> ParsedBound:
    """A window bound as the command line reads it: None, an integer index
    (negative from the end; NumPy's too, not a bool), or a time with its
    unit as a string ("1.5ms"; s, ms, us, ns), read as --start reads it.
    An int is an index, a float a time in seconds."""
    if value is None:
        return None
    if isinstance(value, str):
        parsed = _backend.parse_sample_bound(value)
        if not isinstance(parsed, float):  # an index is given as an integer
            raise ValueError(f"{name} must be a sample index or a time with its unit (s, ms, "
                             f"us, ns), as \"1.5ms\", not {value!r}")
        return parsed
    return integer(value, name)


def callback(value: object, name: str) -> None:
    if value is not None and not callable(value):
        raise TypeError(f"{name} must be callable or None, not {type(value).__name__}")
