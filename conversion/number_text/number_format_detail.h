// The constants and magic-number helpers behind the fast formatter, with the
// domain each one is correct on. They live in this header, not in
// number_format.cpp, so that tests/number_format_verification_test.cpp can
// check every one of them over its whole domain against independent exact
// arithmetic; the debug-build asserts state the same domains at each call.
#pragma once

#include <array>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "conversion/number_text/exact_decimal.h"

namespace korvane::format_detail {

// ---- IEEE-754 binary64 -------------------------------------------------------

inline constexpr int kFractionBits = 52;  // stored fraction; the leading 1 is implicit
inline constexpr int kExponentFieldBits = 11;
inline constexpr int kExponentFieldMax = (1 << kExponentFieldBits) - 1;  // Inf and NaN
inline constexpr int kExponentBias = 1023;
inline constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << kFractionBits) - 1;
inline constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kFractionBits;
inline constexpr int kSignShift = kFractionBits + kExponentFieldBits;  // bit 63
inline constexpr std::uint64_t kQuietBit = std::uint64_t{1} << (kFractionBits - 1);
// The NaN that x86 invalid operations produce: sign set, quiet, no payload.
inline constexpr std::uint64_t kDefaultNanBits = 0xFFF8000000000000u;

// |value| = mantissa x 2^exponent with mantissa < 2^53: for a biased exponent
// field b, exponent = b - kBinaryExponentOffset (normal) or kMinBinaryExponent
// (subnormal, b = 0).
inline constexpr int kBinaryExponentOffset = kExponentBias + kFractionBits;               // 1075
inline constexpr int kMinBinaryExponent = 1 - kBinaryExponentOffset;                      // -1074
inline constexpr int kMaxBinaryExponent = kExponentFieldMax - 1 - kBinaryExponentOffset;  // 971
static_assert(kMinBinaryExponent == -1074 && kMaxBinaryExponent == 971);
static_assert(kSignShift == 63 && kDefaultNanBits >> kSignShift == 1 &&
                  (kDefaultNanBits >> kFractionBits & kExponentFieldMax) == kExponentFieldMax &&
                  (kDefaultNanBits & kFractionMask) == kQuietBit,
              "the default NaN is the negative quiet NaN without payload");

// The exact path was written for exactly this range of exponents.
static_assert(kMinBinaryExponent == kMinExactBinaryExponent &&
              kMaxBinaryExponent == kMaxExactBinaryExponent);

// ---- Powers of ten --------------------------------------------------------

inline constexpr std::uint64_t kTenPow17 = 100000000000000000u;
inline constexpr std::uint64_t kTenPow18 = 1000000000000000000u;

constexpr std::array<std::uint64_t, 18> MakePow10Table() {
  std::array<std::uint64_t, 18> table{};
  table[0] = 1;
  for (std::size_t i = 1; i < table.size(); ++i) table[i] = table[i - 1] * 10;
  return table;
}
// 10^0 .. 10^17: the divisors that round 17 digits to millionths.
inline constexpr std::array<std::uint64_t, 18> kPow10 = MakePow10Table();
static_assert(kPow10[17] == kTenPow17 && kTenPow18 / 10 == kTenPow17);
// Dropping 18 or more of the 17 digits always rounds to 0 millionths.
static_assert(kTenPow17 - 1 + kTenPow18 / 2 < kTenPow18);

// floor(e x log10(2)) for |e| <= kFloorLog10Pow2Limit, without shifting
// negative numbers (the quotient rounds toward minus infinity either way).
inline constexpr int kFloorLog10Pow2Limit = 2620;
inline constexpr int kLog10Of2Scaled = 315653;  // floor(log10(2) x 2^20)
static_assert(kFloorLog10Pow2Limit <= INT_MAX / kLog10Of2Scaled);
constexpr int FloorLog10Pow2(int e) {
  assert(e >= -kFloorLog10Pow2Limit && e <= kFloorLog10Pow2Limit);
  if (e >= 0) return (e * kLog10Of2Scaled) >> 20;
  return -(((-e) * kLog10Of2Scaled) >> 20) - 1;
}

// Every double's leading digit position gives a decimal scale the tables and
// the exact path cover: top bits from 2^-1074 to 2^1023.
inline constexpr int ScaleForTopBit(int top_bit) { return 17 - FloorLog10Pow2(top_bit); }
static_assert(ScaleForTopBit(kMinBinaryExponent) <= kMaxExactDecimalScale &&
              ScaleForTopBit(kMaxBinaryExponent + kFractionBits) >= kMinExactDecimalScale);

// ---- Divisions by constants ----------------------------------------------
// A 64-bit division is a library call on i686, so these multiply instead:
// floor(x / d) = floor(x x M / 2^k) with M = ceil(2^k / d) holds for every
// x < X whenever (M x d - 2^k) x (X - 1) < 2^k.

// x / 10 for every 64-bit x: M = ceil(2^67 / 10).
inline constexpr std::uint64_t kDivideBy10Multiplier = 0xCCCCCCCCCCCCCCCDu;
inline constexpr int kDivideBy10Shift = 67;
inline std::uint64_t DivideBy10(std::uint64_t x) {
  return MultiplyWide(x, kDivideBy10Multiplier).high >> (kDivideBy10Shift - 64);
}

// x / 10^11 for every 64-bit x: x / 10^11 = y / 5^11 with y = x / 2^11,
// and y / 5^11 = floor(y x M / 2^79) with M = ceil(2^79 / 5^11) for every
// y < 2^53.
inline constexpr std::uint64_t kDivideBy5Pow11Multiplier = 12379400392853803u;
inline constexpr int kDivideBy5Pow11Shift = 79;
inline std::uint64_t DivideBy10Pow11(std::uint64_t x) {
  return MultiplyWide(x >> 11, kDivideBy5Pow11Multiplier).high >> (kDivideBy5Pow11Shift - 64);
}

// ---- Powers of five -------------------------------------------------------

// 5^q for every decimal scale q the formatter uses, as a 128-bit H and a
// binary exponent g with H x 2^g <= 5^q < (H + 1) x 2^g. Up to 5^55 the
// power fits and is exact (g = 0); beyond it and for q < 0 (1 / 5^-q) H is
// the truncated top 128 bits.
inline constexpr int kExactPow5MaxScale = 55;
inline constexpr int kPow5MinScale = kMinExactDecimalScale;
inline constexpr int kPow5MaxScale = kMaxExactDecimalScale;
inline constexpr int kPow5TableSize = kPow5MaxScale - kPow5MinScale + 1;

struct Pow5Approximation {
  std::uint64_t high;
  std::uint64_t low;
};

// Bits of 5^p for p in [0, kBitLengthOfPow5Limit]: floor(p x log2(5)) + 1,
// with log2(5) x 2^19 rounded down to 1217359. The limit is where p x
// 1217359 stops fitting an int; the formatter needs p up to 342.
inline constexpr int kLog2Of5Scaled = 1217359;
inline constexpr int kBitLengthOfPow5Limit = INT_MAX / kLog2Of5Scaled;  // 1764
constexpr int BitLengthOfPow5(int p) {
  assert(p >= 0 && p <= kBitLengthOfPow5Limit);
  return ((p * kLog2Of5Scaled) >> 19) + 1;
}
static_assert(kMaxExactDecimalScale <= kBitLengthOfPow5Limit &&
              -kMinExactDecimalScale <= kBitLengthOfPow5Limit);

constexpr int Pow5BinaryExponent(int scale) {
  if (scale < 0) return -(127 + BitLengthOfPow5(-scale));
  if (scale <= kExactPow5MaxScale) return 0;
  return BitLengthOfPow5(scale) - 128;
}

// Compile-time only: big numbers in 32-bit limbs, least significant first.
// The reciprocals are floor(2^kReciprocalBits / 5^p), which keep at least
// the 128 bits an entry takes for every p up to -kPow5MinScale.
inline constexpr int kTableLimbs = 28;
inline constexpr int kReciprocalBits = 864;
static_assert(BitLengthOfPow5(kPow5MaxScale) <= 32 * kTableLimbs &&
                  kReciprocalBits < 32 * kTableLimbs,
              "5^342 and 2^864 must fit the limbs");
static_assert(kReciprocalBits + Pow5BinaryExponent(kPow5MinScale) >= 0,
              "the smallest reciprocal must keep 128 bits");
using TableLimbs = std::array<std::uint32_t, kTableLimbs>;

constexpr std::uint32_t TableLimbAt(const TableLimbs& x, int index) {
  return index < kTableLimbs ? x[static_cast<std::size_t>(index)] : 0;
}

// floor(x / 2^offset) as 128 bits; `fits` turns false if bits remain above.
constexpr Pow5Approximation Top128(const TableLimbs& x, int offset, bool& fits) {
  std::uint32_t words[5] = {};
  for (int i = 0; i < 5; ++i) {
    const int bit = offset + 32 * i;
    const std::uint64_t pair =
        TableLimbAt(x, bit / 32) | std::uint64_t{TableLimbAt(x, bit / 32 + 1)} << 32;
    words[i] = static_cast<std::uint32_t>(pair >> (bit % 32));
  }
  for (int i = (offset + 160) / 32 + 1; i < kTableLimbs; ++i) {
    if (x[static_cast<std::size_t>(i)] != 0) fits = false;
  }
  if (words[4] != 0) fits = false;
  return {std::uint64_t{words[3]} << 32 | words[2], std::uint64_t{words[1]} << 32 | words[0]};
}

struct Pow5Table {
  std::array<Pow5Approximation, kPow5TableSize> entries;
  bool exponents_match;  // every inexact H has exactly 128 bits
};

constexpr Pow5Table MakePow5Table() {
  Pow5Table table{};
  table.exponents_match = true;
  // q >= 0: the exact power, times 5 per step.
  TableLimbs power{};
  power[0] = 1;
  for (int q = 0; q <= kPow5MaxScale; ++q) {
    if (q > 0) {
      std::uint64_t carry = 0;
      for (std::uint32_t& limb : power) {
        const std::uint64_t product = std::uint64_t{limb} * 5 + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32;
      }
    }
    Pow5Approximation& entry = table.entries[static_cast<std::size_t>(q - kPow5MinScale)];
    entry = Top128(power, Pow5BinaryExponent(q), table.exponents_match);
    if (q > kExactPow5MaxScale && entry.high >> 63 == 0) {
      table.exponents_match = false;
    }
  }
  // q < 0: floor(2^864 / 5^-q), an exact floor after every division by 5;
  // shifting it right gives floor(2^-g / 5^-q).
  TableLimbs reciprocal{};
  reciprocal[kReciprocalBits / 32] = std::uint32_t{1} << kReciprocalBits % 32;
  for (int p = 1; p <= -kPow5MinScale; ++p) {
    std::uint64_t remainder = 0;
    for (int i = kTableLimbs - 1; i >= 0; --i) {
      const std::uint64_t dividend = remainder << 32 | reciprocal[static_cast<std::size_t>(i)];
      reciprocal[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(dividend / 5);
      remainder = dividend % 5;
    }
    Pow5Approximation& entry = table.entries[static_cast<std::size_t>(-p - kPow5MinScale)];
    entry = Top128(reciprocal, kReciprocalBits + Pow5BinaryExponent(-p), table.exponents_match);
    if (entry.high >> 63 == 0) table.exponents_match = false;
  }
  return table;
}

inline constexpr Pow5Table kPow5Table = MakePow5Table();
static_assert(kPow5Table.exponents_match, "every inexact table power must have exactly 128 bits");

constexpr const Pow5Approximation& Pow5Entry(int scale) {
  assert(scale >= kPow5MinScale && scale <= kPow5MaxScale);
  return kPow5Table.entries[static_cast<std::size_t>(scale - kPow5MinScale)];
}

// 5^27 is the highest power of five below 2^64.
inline constexpr int kMaxPow5In64Bits = 27;
static_assert(Pow5BinaryExponent(kMaxPow5In64Bits) == 0 && Pow5Entry(kMaxPow5In64Bits).high == 0 &&
                  Pow5Entry(kMaxPow5In64Bits + 1).high != 0,
              "5^27 must be the last exact one-word power");

// 5^p for p <= 22 can divide a 53-bit mantissa; higher powers cannot.
inline constexpr int kMaxPow5DividingMantissa = 22;
static_assert(Pow5Entry(kMaxPow5DividingMantissa).low < kHiddenBit << 1 &&
                  Pow5Entry(kMaxPow5DividingMantissa + 1).low >= kHiddenBit << 1,
              "5^22 must be the last power of five below 2^53");

// floor(m x 2^e x 10^q) for a normal or subnormal mantissa m (below 2^53)
// and q in [0, 27] chosen so that the result has 18 or 19 digits (at least
// 10^17, below 10^19). 5^q fits one word, so one multiplication gives the
// exact product m x 5^q (below 2^117); the result is that product shifted by
// e + q, which drops between 1 and 60 bits or shifts left (then the whole
// product sits in the low word).
inline std::uint64_t OneWordScaledFloor(std::uint64_t mantissa, int exponent, int scale) {
  assert(scale >= 0 && scale <= kMaxPow5In64Bits);
  const WideProduct product = MultiplyWide(mantissa, Pow5Entry(scale).low);
  const int shift = exponent + scale;
  assert(shift >= -60);
  assert(shift < 0 || product.high == 0);
  if (shift >= 0) return product.low << shift;  // the result (below 10^19) is the low word
  return product.low >> -shift | product.high << (64 + shift);
}

// ---- The seven-digit quick path ----------------------------------------------
// Most values print with a decimal exponent between -16 and 28. For those,
// |value| x 10^(6 - exponent) lands in [10^6, 10^7) with one multiplication
// by the nearest double to a power of ten, and the seven printed digits are
// that product rounded half up, unless the product lies so near a rounding
// boundary that the errors of the scaling, or the legacy runtime's cut to 17
// digits, could move it across.

// The nearest doubles to 10^k for k in [-kQuickMaxScale, kQuickMaxScale]
// (the compiler rounds each literal correctly; those with k >= 0 are exact).
inline constexpr int kQuickMaxScale = 22;
inline constexpr double kQuickPow10[2 * kQuickMaxScale + 1] = {
    1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11,
    1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,
    1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,
    1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22};
inline double QuickPow10(int scale) {
  assert(scale >= -kQuickMaxScale && scale <= kQuickMaxScale);
  return kQuickPow10[scale + kQuickMaxScale];
}

// Binary top bits whose decimal exponent estimate e = FloorLog10Pow2(top)
// keeps both candidates e and e + 1 within the table: the scale 6 - e runs
// from -(kQuickMaxScale - 1) to kQuickMaxScale.
inline constexpr int kQuickMinTopBit = -53;
inline constexpr int kQuickMaxTopBit = 93;
static_assert(6 - FloorLog10Pow2(kQuickMinTopBit) <= kQuickMaxScale &&
              6 - FloorLog10Pow2(kQuickMinTopBit - 1) > kQuickMaxScale);
static_assert(6 - (FloorLog10Pow2(kQuickMaxTopBit) + 1) >= -kQuickMaxScale &&
              6 - (FloorLog10Pow2(kQuickMaxTopBit + 1) + 1) < -kQuickMaxScale);

// The same estimate in double arithmetic, as vector code computes it:
// floor(top x kLog10Of2) for every top bit in the quick range (the product
// is never within its rounding error of a whole number there).
inline constexpr double kLog10Of2 = 0.30102999566398120;

// How far the scaled product y must lie from a rounding boundary (n + 0.5)
// for its rounding to be the legacy one. y is below 10^7 (else it is not
// used). It comes from |value| by one multiplication with the nearest double
// to a power of ten and, where that overshot a decade, one more with the
// nearest double to 0.1: two constants and two products, each rounded with a
// relative error of at most 2^-53, together under 4.5e-9 at 10^7. The
// legacy runtime rounds the exact value to 17 significant digits (cut to 18
// first): with seven digits before the point that moves it by less than
// 1e-10. Both stay well inside 1e-8.
inline constexpr double kQuickRoundingMargin = 1e-8;

// The divisions that split seven digits, as multiplications that a vector
// lane of the same width can do: floor(x x M / 2^k) = x / d for every x
// below the limit.
inline constexpr std::uint64_t kDivideBy10Pow4Multiplier = 109951163;  // ceil(2^40 / 10^4)
inline constexpr int kDivideBy10Pow4Shift = 40;
inline constexpr std::uint32_t kDivideBy10Pow4Limit = 10000000;  // products below 2^51
inline constexpr std::uint32_t kDivideBy100Multiplier = 10486;   // ceil(2^20 / 100)
inline constexpr int kDivideBy100Shift = 20;
inline constexpr std::uint32_t kDivideBy100Limit = 43699;      // products below 2^29
inline constexpr std::uint32_t kDivideBy10Multiplier16 = 103;  // ceil(2^10 / 10)
inline constexpr int kDivideBy10Shift16 = 10;
inline constexpr std::uint32_t kDivideBy10Limit16 = 179;  // products below 2^15

// The eight characters "d.dddddd" of a seven-digit n in [10^6, 10^7), in
// the order they are stored (first character in the lowest byte), without
// a division instruction: n / 10^4 and n % 10^4 go into two 32-bit lanes,
// each lane is split by 100 into two 16-bit lanes, and each of those by 10
// into bytes. No lane's product reaches the next lane.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "texts are built in little-endian words");
inline std::uint64_t SevenDigitText(std::uint32_t n) {
  assert(n >= 1000000u && n < 10000000u);
  const std::uint64_t high = n * kDivideBy10Pow4Multiplier >> kDivideBy10Pow4Shift;  // below 1000
  const std::uint64_t low = n - high * 10000u;
  const std::uint64_t fours = high | low << 32;
  const std::uint64_t hundreds =
      (fours * kDivideBy100Multiplier >> kDivideBy100Shift) & 0x0000007F0000007Fu;
  const std::uint64_t twos = hundreds | (fours - hundreds * 100u) << 16;
  const std::uint64_t tens =
      (twos * kDivideBy10Multiplier16 >> kDivideBy10Shift16) & 0x000F000F000F000Fu;
  const std::uint64_t digits = tens | (twos - tens * 10u) << 8;  // "0ddddddd" as numbers
  const std::uint64_t text = digits + 0x3030303030303030u;
  // Drop the leading '0' and put the point after the first digit.
  return (text & ~std::uint64_t{0xFFFF}) | (text >> 8 & 0xFFu) | std::uint64_t{'.'} << 8;
}

// The seven printed digits of a scaled magnitude y meant to lie in [10^6,
// 10^7), as a number and as SevenDigitText; 0 where the quick path cannot
// decide (y outside that range, within the margin of a rounding boundary,
// or rounding up to 10^7). The batches of exponential_batches.h do the
// same, value by value or in each vector lane.
inline std::uint32_t QuickSevenDigitNumber(double scaled) {
  if (!(scaled >= 1e6 && scaled < 1e7)) return 0;
  const std::uint32_t whole = static_cast<std::uint32_t>(scaled);
  const double fraction = scaled - whole;  // exact: both below 2^24
  const std::uint32_t printed = whole + (fraction > 0.5 ? 1u : 0u);
  if (std::fabs(fraction - 0.5) < kQuickRoundingMargin || printed >= 10000000u) return 0;
  return printed;
}
inline std::uint64_t QuickSevenDigits(double scaled) {
  const std::uint32_t printed = QuickSevenDigitNumber(scaled);
  return printed == 0 ? 0 : SevenDigitText(printed);
}

// The rest of a quick text in one word: "e+ddd"/"e-ddd" from the lowest
// byte up, and the top byte 1 when the value is negative. The vector code
// takes the same words from a table made by it.
constexpr std::uint64_t QuickExponentWord(int exponent10, bool negative) {
  assert(exponent10 > -1000 && exponent10 < 1000);
  const std::uint64_t sign = exponent10 < 0 ? '-' : '+';
  const std::uint64_t size = static_cast<std::uint64_t>(exponent10 < 0 ? -exponent10 : exponent10);
  return std::uint64_t{'e'} | sign << 8 | ('0' + size / 100) << 16 | ('0' + size / 10 % 10) << 24 |
         ('0' + size % 10) << 32 | std::uint64_t{negative ? 1u : 0u} << 56;
}

// Writes a quick text (digits not 0) at out: the sign, the digits and the
// exponent; returns one past its end.
inline char* AppendQuickText(std::uint64_t digits, std::uint64_t exponentWord, char* out) {
  out[0] = '-';
  out += exponentWord >> 56;
  std::memcpy(out, &digits, 8);
  std::memcpy(out + 8, &exponentWord, 4);
  out[12] = static_cast<char>(exponentWord >> 32);
  return out + 13;
}

// The reverse for a finished text: its first eight characters after any
// '-' as digits and the five after them as the exponent word, as
// AppendQuickText takes them. It checks the length alone (13 characters
// not beginning with '-', or 14 beginning with it), not the characters: any
// text of that length comes back byte for byte from AppendQuickText,
// "d.dddddde+ddd" as well as zero and the legacy markers ("1.#QNAN0e+000").
// False, and nothing set, for another length.
inline bool SplitQuickText(const char* text, std::size_t length, std::uint64_t* digits,
                           std::uint64_t* exponentWord) {
  const bool negative = text[0] == '-';
  if (length != (negative ? 14u : 13u)) return false;
  std::uint64_t word = 0;
  std::memcpy(digits, text + negative, 8);
  std::memcpy(&word, text + negative + 8, 5);
  *exponentWord = word | std::uint64_t{negative ? 1u : 0u} << 56;
  return true;
}

}  // namespace korvane::format_detail
