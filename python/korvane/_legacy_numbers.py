"""The table's "%e" and "%f" texts of a double, digit for digit as the
legacy Windows runtime prints them (the compiled part has the fast twin):
the exact decimal value is cut to 18 significant digits, rounded to 17
(half up), and the printed digits are rounded from those (half up).
Infinities and NaNs print the legacy markers ("1.#INF00e+000",
"-1.#IND00e+000", ...)."""

import decimal
import fractions
import struct
from typing import List, Tuple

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


# The JSON library's shortest digits (Grisu2, which is not always the
# closest of the shortest, as repr() is): its cached powers of ten, 10^k for
# k = -300, -292, ... 324 as 64-bit significands rounded half up.
_MASK64 = (1 << 64) - 1


def _cached_power(k: int) -> Tuple[int, int]:
    exact = fractions.Fraction(10) ** k
    exponent = exact.numerator.bit_length() - exact.denominator.bit_length() - 64
    while fractions.Fraction(2) ** exponent * 2**64 <= exact:
        exponent += 1
    while fractions.Fraction(2) ** exponent * 2**63 > exact:
        exponent -= 1
    return int(exact / fractions.Fraction(2) ** exponent + fractions.Fraction(1, 2)), exponent


_CACHED_POWERS = [(*_cached_power(k), k) for k in range(-300, 325, 8)]


def _multiply(x: Tuple[int, int], y: Tuple[int, int]) -> Tuple[int, int]:
    """The upper 64 bits of the product, rounded as the library rounds."""
    u_lo, u_hi, v_lo, v_hi = x[0] & 0xFFFFFFFF, x[0] >> 32, y[0] & 0xFFFFFFFF, y[0] >> 32
    p0, p1, p2, p3 = u_lo * v_lo, u_lo * v_hi, u_hi * v_lo, u_hi * v_hi
    q = (p0 >> 32) + (p1 & 0xFFFFFFFF) + (p2 & 0xFFFFFFFF) + (1 << 31)
    return (p3 + (p2 >> 32) + (p1 >> 32) + (q >> 32)) & _MASK64, x[1] + y[1] + 64


def _normalized(x: Tuple[int, int]) -> Tuple[int, int]:
    shift = 64 - x[0].bit_length()
    return x[0] << shift, x[1] - shift


def _grisu2(value: float) -> Tuple[str, int]:
    """(digits, exponent): value ~ digits x 10^exponent, positive finite."""
    bits = _bits(value)
    biased, fraction = bits >> 52, bits & _FRACTION_MASK
    v = (fraction, -1074) if biased == 0 else (fraction + (1 << 52), biased - 1075)
    m_plus = _normalized((2 * v[0] + 1, v[1] - 1))
    m_minus = (4 * v[0] - 1, v[1] - 2) if fraction == 0 and biased > 1 else (
        2 * v[0] - 1, v[1] - 1)
    m_minus = (m_minus[0] << (m_minus[1] - m_plus[1]), m_plus[1])
    f = -60 - m_plus[1] - 1
    k = (f * 78913) // (1 << 18) + (f > 0) if f >= 0 else -((-f * 78913) // (1 << 18))
    cached_f, cached_e, cached_k = _CACHED_POWERS[(300 + k + 7) // 8]
    w = _multiply(_normalized(v), (cached_f, cached_e))
    w_minus = _multiply(m_minus, (cached_f, cached_e))
    w_plus = _multiply(m_plus, (cached_f, cached_e))
    low, high, exponent = w_minus[0] + 1, w_plus[0] - 1, -cached_k
    shift = -w_plus[1]
    one = 1 << shift
    delta, dist = high - low, high - w[0]
    p1, p2 = high >> shift, high & (one - 1)
    digits: List[int] = []

    def rounded(rest: int, ten_k: int) -> None:
        while (rest < dist and delta - rest >= ten_k
               and (rest + ten_k < dist or dist - rest > rest + ten_k - dist)):
            digits[-1] -= 1
            rest += ten_k

    pow10 = 10 ** (len(str(p1)) - 1) if p1 else 1
    n = len(str(p1)) if p1 else 1
    while n > 0:
        digits.append(p1 // pow10)
        p1 %= pow10
        n -= 1
        rest = (p1 << shift) + p2
        if rest <= delta:
            rounded(rest, pow10 << shift)
            return "".join(map(str, digits)), exponent + n
        pow10 //= 10
    m = 0
    while True:
        p2 *= 10
        digits.append(p2 >> shift)
        p2 &= one - 1
        m += 1
        delta *= 10
        dist *= 10
        if p2 <= delta:
            break
    rounded(p2, one)
    return "".join(map(str, digits)), exponent - m


def shortest_text(value: float) -> str:
    """The digits the JSON library writes for a double: its shortest digits
    that read back the same, fixed from 10^-4 up to 10^15, exponential
    elsewhere; "null" for a value that is not finite."""
    if value != value or value in (float("inf"), float("-inf")):
        return "null"
    sign = "-" if _bits(value) >> 63 else ""
    if value == 0:
        return sign + "0.0"
    digits, exponent = _grisu2(abs(value))
    k = len(digits)
    n = k + exponent
    if k <= n <= 15:
        return f"{sign}{digits}{'0' * (n - k)}.0"
    if 0 < n <= 15:
        return f"{sign}{digits[:n]}.{digits[n:]}"
    if -4 < n <= 0:
        return f"{sign}0.{'0' * -n}{digits}"
    mantissa = digits if k == 1 else f"{digits[0]}.{digits[1:]}"
    return f"{sign}{mantissa}e{'-' if n - 1 < 0 else '+'}{abs(n - 1):02d}"
