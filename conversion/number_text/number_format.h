// Exact "%e" and "%f" rendering of doubles, digit for digit as the legacy
// Windows runtime prints them: the exact decimal value is cut to 18
// significant digits, rounded to 17, and the printed digits are rounded
// from those 17, ties away from zero. Non-finite values print the legacy
// markers ("1.#INF00e+000", "-1.#IND00e+000", "1.#QNAN0e+000", ...).
#pragma once

#include <cstddef>

namespace korvane {

// Longest "%e" text: "-1.#QNAN0e+000" / "-1.234567e+308" (14 chars).
inline constexpr std::size_t kMaxExponentialLength = 14;
// Longest "%f" text: a 309-digit integer part, sign, point and 6 decimals.
inline constexpr std::size_t kMaxFixedLength = 1 + 309 + 1 + 6;

// Writes "%e" of value at out (no terminator); returns one past the last char.
char* FormatExponential(double value, char* out);
// Writes "%f" of value at out (no terminator); returns one past the last char.
char* FormatFixed(double value, char* out);

// The same through the big-integer method only; the fast functions above
// fall back to these and tests compare the two.
char* FormatExponentialExact(double value, char* out);
char* FormatFixedExact(double value, char* out);

}  // namespace korvane
