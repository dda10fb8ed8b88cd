"""The table's "%e" and "%f" texts of a double, digit for digit as the
legacy Windows runtime prints them (the compiled part has the fast twin):
the exact decimal value is cut to 18 significant digits, rounded to 17
(half up), and the printed digits are rounded from those (half up).
Infinities and NaNs print the legacy markers ("1.#INF00e+000",
"-1.#IND00e+000", ...)."""

import decimal
import struct
from typing import Tuple

_DEFAULT_NAN_BITS = 0xFFF8000000000000
_FRACTION_MASK = (1 << 52) - 1
_QUIET_BIT = 1 << 51
# Enough for every digit of a double's exact value.
_EXACT = decimal.Context(prec=1100, Emax=2000, Emin=-2000)


def _bits(value: float) -> int:
    return int.from_bytes(struct.pack("<d", value), "little")


def _marker(bits: int) -> str:
    if bits & _FRACTION_MASK == 0:
        marker = "1.#INF00"
    elif bits == _DEFAULT_NAN_BITS:
        marker = "1.#IND00"
    elif bits & _QUIET_BIT:
        marker = "1.#QNAN0"
    else:
        marker = "1.#SNAN0"
    return ("-" if bits >> 63 else "") + marker


def _leading18(magnitude: float) -> Tuple[int, int]:
    """(digits, exponent): the first 18 significant digits of a nonzero
    finite magnitude, truncated; it lies in [digits, digits + 1) x
    10^(exponent - 17)."""
    exact = decimal.Decimal(magnitude)
    exponent = exact.adjusted()
    scaled = exact.scaleb(17 - exponent, _EXACT)
    return int(scaled.to_integral_value(decimal.ROUND_FLOOR, _EXACT)), exponent


def exponential_text(value: float) -> str:
    """"%e" of value: "1.000000e-006"."""
    bits = _bits(value)
    if bits >> 52 & 0x7FF == 0x7FF:
        return _marker(bits) + "e+000"
    sign = "-" if bits >> 63 else ""
    if value == 0:
        return sign + "0.000000e+000"
    digits, exponent = _leading18(abs(value))
    printed = (digits + 50000000005) // 10**11
    if printed == 10**7:  # 9.9999995... carried into a new digit
        printed, exponent = 10**6, exponent + 1
    return (f"{sign}{printed // 10**6}.{printed % 10**6:06d}"
            f"e{'-' if exponent < 0 else '+'}{abs(exponent):03d}")


def fixed_text(value: float) -> str:
    """"%f" of value: "2000.000000"."""
    bits = _bits(value)
    if bits >> 52 & 0x7FF == 0x7FF:
        return _marker(bits)
    sign = "-" if bits >> 63 else ""
    if value == 0:
        return sign + "0.000000"
    digits, exponent = _leading18(abs(value))
    digits17 = (digits + 5) // 10
    if digits17 == 10**17:
        digits17, exponent = 10**16, exponent + 1
    if exponent >= 10:
        # Every one of the 17 digits is printed; those past them print as 0.
        text = str(digits17).ljust(exponent + 7, "0")
        return f"{sign}{text[:exponent + 1]}.{text[exponent + 1:exponent + 7]}"
    dropped = 10 - exponent
    millionths = 0 if dropped >= 18 else (digits17 + 10**dropped // 2) // 10**dropped
    return f"{sign}{millionths // 10**6}.{millionths % 10**6:06d}"


def shortest_text(value: float) -> str:
    """The shortest digits that read back as value, in the JSON library's
    layout: as repr() but exponential from 10^15 on, and "null" for a value
    that is not finite."""
    if value != value or value in (float("inf"), float("-inf")):
        return "null"
    text = repr(value)
    if "e" not in text and abs(value) >= 1e15:
        sign = "-" if text.startswith("-") else ""
        digits = text.lstrip("-").split(".")[0]
        exponent = len(digits) - 1
        digits = digits.rstrip("0")
        mantissa = digits[0] + ("." + digits[1:] if len(digits) > 1 else "")
        text = f"{sign}{mantissa}e+{exponent:02d}"
    return text
