"""The window's bounds read and placed by the same rules as the compiled
part's (and the command line's), in Python: a bound is an int (a sample
index) or a float (a time in seconds), and the same text names the same
sample both ways."""

import math
import re
from typing import Optional, Tuple, Union

ParsedBound = Union[int, float, None]

_INT64 = 1 << 63
_INDEX = re.compile(r"[+-]?[0-9]+\Z")
# Digits with at most one '.', at least one digit, an optional exponent,
# then the unit; no sign and no spaces.
_TIME = re.compile(r"([0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE]([+-]?[0-9]+))?(ms|us|ns|s)\Z")
_UNIT_EXPONENTS = {"s": 0, "ms": -3, "us": -6, "ns": -9}
_EXPONENT_LIMIT = 100000


def parse_sample_bound(text: str) -> ParsedBound:
    """The bound a text names, or None. A time is the double nearest the
    decimal: the unit is folded into the exponent of the decimal text and
    read with float(), which rounds correctly as strtod does."""
    if _INDEX.match(text):
        index = int(text)
        return index if -_INT64 <= index < _INT64 else None
    match = _TIME.match(text)
    if match is None:
        return None
    mantissa, exponent, unit = match.groups()
    written = int(exponent or 0)
    if abs(written) > _EXPONENT_LIMIT:
        return None
    seconds = float(f"{mantissa}e{written + _UNIT_EXPONENTS[unit]}")
    return seconds if math.isfinite(seconds) else None


def _first_sample_from(seconds: float, count: int, time_step: float) -> int:
    """The first of count samples whose time, the double i x time_step, is
    at or after seconds (count when none is)."""
    quotient = seconds / time_step
    guess = float(math.ceil(quotient)) if math.isfinite(quotient) else quotient
    if not guess < float(count):
        return count
    i = int(guess) if guess > 0 else 0
    while i > 0 and float(i - 1) * time_step >= seconds:
        i -= 1
    while i < count and float(i) * time_step < seconds:
        i += 1
    return i


def _place_of(bound: ParsedBound, count: int, time_step: float, unset: int) -> int:
    if bound is None:
        return unset
    if isinstance(bound, float):
        return _first_sample_from(bound, count, time_step)
    if bound >= 0:
        return bound
    return -1 if bound < -count else count + bound


def resolve_sample_window(start: ParsedBound, stop: ParsedBound, sample_count: int,
                          time_step: float) -> Optional[Tuple[int, int]]:
    """(first, count) of the window by a Python slice's rules (count 0 when
    empty), or None when a bound is a time and the time step is not a
    positive number."""
    timed = isinstance(start, float) or isinstance(stop, float)
    if timed and not (math.isfinite(time_step) and time_step > 0):
        return None
    first = min(max(_place_of(start, sample_count, time_step, 0), 0), sample_count)
    end = min(_place_of(stop, sample_count, time_step, sample_count), sample_count)
    return first, max(end - first, 0)
