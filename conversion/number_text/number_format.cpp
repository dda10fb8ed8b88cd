#include "conversion/number_text/number_format.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "conversion/number_text/exact_decimal.h"
#include "conversion/number_text/integer_digits.h"
#include "conversion/number_text/number_format_detail.h"

namespace korvane {
namespace {

using namespace format_detail;

// "00", "01", ..., "99": two digits per lookup.
constexpr std::array<char, 200> MakeDigitPairs() {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}
constexpr std::array<char, 200> kDigitPairs = MakeDigitPairs();

inline char* WritePair(unsigned value, char* out) {
  std::memcpy(out, kDigitPairs.data() + 2 * value, 2);
  return out + 2;
}

// m x H: at most 53 + 128 bits, in three words, least significant first.
struct Product192 {
  std::uint64_t words[3];
};

inline Product192 MultiplyBy128(std::uint64_t mantissa, const Pow5Approximation& factor) {
  const WideProduct low = MultiplyWide(mantissa, factor.low);
  const WideProduct high = MultiplyWide(mantissa, factor.high);
  const std::uint64_t middle = low.high + high.low;
  return {{low.low, middle, high.high + (middle < low.high ? 1 : 0)}};
}

inline Product192 Add64(const Product192& x, std::uint64_t addend) {
  const std::uint64_t word0 = x.words[0] + addend;
  const std::uint64_t carry0 = word0 < addend ? 1 : 0;
  const std::uint64_t word1 = x.words[1] + carry0;
  const std::uint64_t carry1 = word1 < carry0 ? 1 : 0;
  return {{word0, word1, x.words[2] + carry1}};
}

// floor(x / 2^offset) mod 2^64, for offset in [0, 191].
inline std::uint64_t BitsAt(const Product192& x, int offset) {
  assert(offset >= 0 && offset <= 191);
  const int word = offset / 64;
  const int bit = offset % 64;
  if (bit == 0) return x.words[word];
  const std::uint64_t above = word < 2 ? x.words[word + 1] : 0;
  return x.words[word] >> bit | above << (64 - bit);
}

// floor(m x 2^e x 10^q) = floor(m x 5^q x 2^(e + q)) from the 128-bit table.
// Exact for q in [0, 55]. Elsewhere the truncated power bounds the result to
// [floor(m H 2^s), floor(m (H + 1) 2^s)]; false when those differ (the
// value is a whole number, or so close to one that the truncation hides
// which side it is on) and only exact arithmetic can tell.
inline bool TableScaledFloor(std::uint64_t mantissa, int exponent, int scale,
                             std::uint64_t& result) {
  if (scale >= 0 && scale <= kMaxPow5In64Bits) {
    result = OneWordScaledFloor(mantissa, exponent, scale);
    return true;
  }
  const Pow5Approximation& pow5 = Pow5Entry(scale);
  const int shift = exponent + scale + Pow5BinaryExponent(scale);
  const Product192 lower = MultiplyBy128(mantissa, pow5);
  if (shift >= 0) {  // only exact powers and products below 2^64 get here
    assert(shift < 64 && lower.words[1] == 0 && lower.words[2] == 0 &&
           (lower.words[0] << shift) >> shift == lower.words[0]);
    result = lower.words[0] << shift;
    return true;
  }
  result = BitsAt(lower, -shift);
  if (scale >= 0 && scale <= kExactPow5MaxScale) return true;
  if (BitsAt(Add64(lower, mantissa), -shift) == result) return true;
  // Large round numbers (1e22, 5e20, most big integers) are whole multiples
  // of 10^-q: then the result is m / 5^-q x 2^(e + q), exactly.
  const int two_exponent = exponent + scale;
  if (scale < 0 && -scale <= kMaxPow5DividingMantissa && two_exponent >= 0 && two_exponent < 64) {
    const std::uint64_t divisor = Pow5Entry(-scale).low;
    if (mantissa % divisor == 0) {
      result = mantissa / divisor << two_exponent;
      return true;
    }
  }
  return false;
}

// A finite double as negative, mantissa x 2^exponent.
struct BinaryValue {
  bool negative;
  std::uint64_t mantissa;
  int exponent;
};

inline std::uint64_t BitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline bool IsFinite(std::uint64_t bits) {
  return (bits >> kFractionBits & kExponentFieldMax) != kExponentFieldMax;
}

inline BinaryValue Decompose(std::uint64_t bits) {
  const int biased = static_cast<int>(bits >> kFractionBits & kExponentFieldMax);
  const std::uint64_t fraction = bits & kFractionMask;
  const bool negative = bits >> kSignShift != 0;
  if (biased == 0) return {negative, fraction, kMinBinaryExponent};
  return {negative, fraction | kHiddenBit, biased - kBinaryExponentOffset};
}

// The first 18 significant digits of a nonzero finite |value|, truncated:
// |value| lies in [digits, digits + 1) x 10^(exponent - 17).
struct Leading18 {
  std::uint64_t digits;  // in [10^17, 10^18)
  int exponent;
};

template <bool kAllowFastPath>
inline Leading18 LeadingDigits(const BinaryValue& value) {
  const int top_bit = value.exponent + 63 - __builtin_clzll(value.mantissa);
  // 10^estimate <= 2^top_bit <= |value| < 10^(estimate + 2), so the scaled
  // floor has 18 or 19 digits; dropping the 19th keeps it an exact floor.
  int exponent10 = FloorLog10Pow2(top_bit);
  const int scale = 17 - exponent10;
  std::uint64_t digits;
  if (!kAllowFastPath || !TableScaledFloor(value.mantissa, value.exponent, scale, digits)) {
    digits = ExactScaledFloor(value.mantissa, value.exponent, scale);
  }
  assert(digits >= kTenPow17 && digits / 10 < kTenPow18);
  if (digits >= kTenPow18) {
    digits = DivideBy10(digits);
    ++exponent10;
  }
  return {digits, exponent10};
}

// The legacy runtime's text for infinities and NaNs: "1.#INF00" etc.
char* WriteNonFinite(std::uint64_t bits, bool with_exponent, char* out) {
  const char* marker;
  if ((bits & kFractionMask) == 0) {
    marker = "1.#INF00";
  } else if (bits == kDefaultNanBits) {
    marker = "1.#IND00";
  } else if ((bits & kQuietBit) != 0) {
    marker = "1.#QNAN0";
  } else {
    marker = "1.#SNAN0";
  }
  if (bits >> kSignShift != 0) *out++ = '-';
  std::memcpy(out, marker, 8);
  out += 8;
  if (with_exponent) {
    std::memcpy(out, "e+000", 5);
    out += 5;
  }
  return out;
}

// "d.dddddde+xxx" from the first 18 significant digits (truncated) of a
// value in [10^exponent10, 10^(exponent10 + 1)).
inline char* WriteExponentialText(std::uint64_t digits18, int exponent10, char* out) {
  assert(digits18 >= kTenPow17 && digits18 < kTenPow18);
  assert(exponent10 >= -324 && exponent10 <= 308);  // 4.9e-324 to 1.8e308
  // Rounding the 18 digits to 17 (half up) and those to 7 (half up) is the
  // same as floor((digits + 5 + 5 x 10^10) / 10^11): one division.
  std::uint32_t printed = static_cast<std::uint32_t>(DivideBy10Pow11(digits18 + 50000000005u));
  if (printed == 10000000u) {  // 9.9999995... carried into a new digit
    printed = 1000000u;
    ++exponent10;
  }
  const std::uint32_t fraction = printed % 1000000u;
  *out++ = static_cast<char>('0' + printed / 1000000u);
  *out++ = '.';
  out = WritePair(fraction / 10000u, out);
  out = WritePair(fraction / 100u % 100u, out);
  out = WritePair(fraction % 100u, out);
  *out++ = 'e';
  *out++ = exponent10 < 0 ? '-' : '+';
  const unsigned magnitude = static_cast<unsigned>(exponent10 < 0 ? -exponent10 : exponent10);
  *out++ = static_cast<char>('0' + magnitude / 100u);
  return WritePair(magnitude % 100u, out);
}

// The steps both formats share: a value that is not finite prints as its
// word; the sign comes first, on values that print as zero too (the legacy
// runtime keeps it); zero prints as the format's zero text; any other value
// goes to writeDigits with its 18 leading digits.
template <bool kAllowFastPath, std::size_t kZeroSize, typename WriteDigits>
char* FormatWith(double value, bool exponential, const char (&zeroText)[kZeroSize], char* out,
                 WriteDigits writeDigits) {
  const std::uint64_t bits = BitsOf(value);
  if (!IsFinite(bits)) return WriteNonFinite(bits, exponential, out);
  const BinaryValue binary = Decompose(bits);
  if (binary.negative) *out++ = '-';
  if (binary.mantissa == 0) {
    std::memcpy(out, zeroText, kZeroSize - 1);
    return out + kZeroSize - 1;
  }
  return writeDigits(LeadingDigits<kAllowFastPath>(binary), out);
}

template <bool kAllowFastPath>
char* FormatExponentialImpl(double value, char* out) {
  return FormatWith<kAllowFastPath>(
      value, true, "0.000000e+000", out, [](const Leading18& leading, char* at) {
        return WriteExponentialText(leading.digits, leading.exponent, at);
      });
}

// The fixed text of a value whose 18 leading digits are given.
char* WriteFixedText(const Leading18& leading, char* out) {
  std::uint64_t digits17 = (leading.digits + 5) / 10;
  int exponent10 = leading.exponent;
  if (digits17 == kTenPow17) {
    digits17 = kTenPow17 / 10;
    ++exponent10;
  }
  assert(digits17 >= kTenPow17 / 10 && digits17 < kTenPow17);
  // |value| ~ digits17 x 10^(exponent10 - 16), i.e. digits17 x
  // 10^(exponent10 - 10) millionths.
  const int millionths_shift = exponent10 - 10;
  if (millionths_shift >= 0) {
    // All 17 digits are in the integer part or the decimals; digits past
    // the 17th significant one print as zeros.
    char text[17];
    AppendUnsigned(digits17, 17, text);
    const int integer_digits = exponent10 + 1;
    for (int i = 0; i < integer_digits; ++i) *out++ = i < 17 ? text[i] : '0';
    *out++ = '.';
    for (int i = integer_digits; i < integer_digits + 6; ++i) {
      *out++ = i < 17 ? text[i] : '0';
    }
    return out;
  }
  const int dropped = -millionths_shift;
  const std::uint64_t millionths = dropped >= static_cast<int>(kPow10.size())
                                       ? 0  // below half a millionth even at 10^17 - 1
                                       : (digits17 + kPow10[dropped] / 2) / kPow10[dropped];
  out = AppendUnsigned(millionths / 1000000u, 1, out);
  *out++ = '.';
  return AppendUnsigned(millionths % 1000000u, 6, out);
}

template <bool kAllowFastPath>
char* FormatFixedImpl(double value, char* out) {
  return FormatWith<kAllowFastPath>(
      value, false, "0.000000", out,
      [](const Leading18& leading, char* at) { return WriteFixedText(leading, at); });
}

// Kept out of line so that the quick path above it needs no stack frame.
__attribute__((noinline)) char* FormatExponentialGeneral(double value, char* out) {
  return FormatExponentialImpl<true>(value, out);
}

}  // namespace

char* FormatExponential(double value, char* out) {
  // Most values a table holds (times, volts: normal doubles from 2^-33, about
  // 1.2e-10, to below 2^60, about 1.2e18) take the one-word product straight
  // away, with no stack frame for the general machinery.
  const std::uint64_t bits = BitsOf(value);
  const int biased = static_cast<int>(bits >> kFractionBits & kExponentFieldMax);
  const int exponent10 = FloorLog10Pow2(biased - kExponentBias);
  const int scale = 17 - exponent10;
  if (biased != 0 && biased != kExponentFieldMax && scale >= 0 && scale <= kMaxPow5In64Bits) {
    const std::uint64_t digits = OneWordScaledFloor((bits & kFractionMask) | kHiddenBit,
                                                    biased - kBinaryExponentOffset, scale);
    if (digits < kTenPow18) {
      if (bits >> kSignShift != 0) *out++ = '-';
      return WriteExponentialText(digits, exponent10, out);
    }
  }
  return FormatExponentialGeneral(value, out);
}

char* FormatFixed(double value, char* out) { return FormatFixedImpl<true>(value, out); }

char* FormatExponentialExact(double value, char* out) {
  return FormatExponentialImpl<false>(value, out);
}

char* FormatFixedExact(double value, char* out) { return FormatFixedImpl<false>(value, out); }

}  // namespace korvane
