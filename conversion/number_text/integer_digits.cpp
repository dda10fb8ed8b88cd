/*
 * Peels decimal digits off lowest first into a local buffer, then copies them out reversed; the
 * signed form only adds '-' and delegates.
 */
#include "conversion/number_text/integer_digits.h"

namespace korvane {

char* AppendUnsigned(std::uint64_t value, int minDigits, char* out) {
  // The largest 64-bit value, 18446744073709551615, has 20 digits.
  char reversed[20];
  int count = 0;
  // Runs at least once, so 0 still yields a digit.
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count < minDigits && count < 20) reversed[count++] = '0';
  while (count > 0) *out++ = reversed[--count];
  return out;
}

char* AppendPaddedInt(int value, int width, char* out) {
  // The magnitude as unsigned, so that INT_MIN is safe.
  const std::uint64_t magnitude =
      value < 0 ? 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                : static_cast<std::uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    // The sign takes one column: -5 at width 4 gives "-005".
    --width;
  }
  return AppendUnsigned(magnitude, width, out);
}

}  // namespace korvane
