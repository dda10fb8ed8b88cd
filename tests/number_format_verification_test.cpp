// Every magic constant of the fast formatter checked over the whole domain
// it is used on, against plain big-integer arithmetic written here (no
// logarithms, no floating point, nothing shared with the formatter).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "conversion/number_text/number_format_detail.h"

namespace korvane::format_detail {
namespace {

// ---- Reference arithmetic ----------------------------------------------------

// A nonnegative integer in 32-bit limbs, least significant first, no
// leading zero limbs.
struct Big {
  std::vector<std::uint32_t> limbs;

  static Big Of(std::uint64_t value) {
    Big x;
    for (; value != 0; value >>= 32) x.limbs.push_back(static_cast<std::uint32_t>(value));
    return x;
  }
  static Big Of128(std::uint64_t high, std::uint64_t low) {
    return Big::Of(high).Shifted(64).Plus(Big::Of(low));
  }
  static Big PowerOf(std::uint32_t base, int exponent) {
    Big x = Big::Of(1);
    for (int i = 0; i < exponent; ++i) x = x.Times(base);
    return x;
  }

  Big Times(std::uint32_t factor) const {
    Big product;
    std::uint64_t carry = 0;
    for (std::uint32_t limb : limbs) {
      const std::uint64_t sum = std::uint64_t{limb} * factor + carry;
      product.limbs.push_back(static_cast<std::uint32_t>(sum));
      carry = sum >> 32;
    }
    if (carry != 0) product.limbs.push_back(static_cast<std::uint32_t>(carry));
    product.Trim();
    return product;
  }
  Big Times(const Big& other) const {
    Big product;
    product.limbs.assign(limbs.size() + other.limbs.size(), 0);
    for (std::size_t i = 0; i < limbs.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < other.limbs.size(); ++j) {
        const std::uint64_t sum =
            std::uint64_t{limbs[i]} * other.limbs[j] + product.limbs[i + j] + carry;
        product.limbs[i + j] = static_cast<std::uint32_t>(sum);
        carry = sum >> 32;
      }
      product.limbs[i + other.limbs.size()] = static_cast<std::uint32_t>(carry);
    }
    product.Trim();
    return product;
  }
  Big Plus(const Big& other) const {
    Big sum;
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < std::max(limbs.size(), other.limbs.size()); ++i) {
      carry += std::uint64_t{Limb(i)} + other.Limb(i);
      sum.limbs.push_back(static_cast<std::uint32_t>(carry));
      carry >>= 32;
    }
    if (carry != 0) sum.limbs.push_back(static_cast<std::uint32_t>(carry));
    return sum;
  }
  // x - other, for x >= other.
  Big Minus(const Big& other) const {
    Big difference;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs.size(); ++i) {
      std::int64_t value = std::int64_t{Limb(i)} - other.Limb(i) - borrow;
      borrow = value < 0 ? 1 : 0;
      if (value < 0) value += std::int64_t{1} << 32;
      difference.limbs.push_back(static_cast<std::uint32_t>(value));
    }
    difference.Trim();
    return difference;
  }
  Big Shifted(int bits) const {  // x x 2^bits
    Big x = *this;
    for (; bits >= 16; bits -= 16) x = x.Times(1u << 16);
    return x.Times(1u << bits);
  }
  // floor(x / 2^bits).
  Big ShiftedRight(int bits) const {
    Big x;
    for (int bit = bits; bit < BitLength(); bit += 32) {
      const std::size_t index = static_cast<std::size_t>(bit / 32);
      const std::uint64_t pair = Limb(index) | std::uint64_t{Limb(index + 1)} << 32;
      x.limbs.push_back(static_cast<std::uint32_t>(pair >> (bit % 32)));
    }
    x.Trim();
    return x;
  }
  int BitLength() const {
    if (limbs.empty()) return 0;
    int bits = 32 * static_cast<int>(limbs.size() - 1);
    for (std::uint32_t top = limbs.back(); top != 0; top >>= 1) ++bits;
    return bits;
  }
  // The value, which must be below 2^64.
  std::uint64_t ToUint64() const {
    EXPECT_LE(BitLength(), 64);
    return Limb(0) | std::uint64_t{Limb(1)} << 32;
  }

  std::uint32_t Limb(std::size_t i) const { return i < limbs.size() ? limbs[i] : 0; }
  void Trim() {
    while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  }
};

int Compare(const Big& a, const Big& b) {
  if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size() ? -1 : 1;
  for (std::size_t i = a.limbs.size(); i-- > 0;) {
    if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
  }
  return 0;
}
bool operator<(const Big& a, const Big& b) { return Compare(a, b) < 0; }
bool operator<=(const Big& a, const Big& b) { return Compare(a, b) <= 0; }
bool operator==(const Big& a, const Big& b) { return Compare(a, b) == 0; }

// 10^0, 10^1, ..., 10^count-1.
std::vector<Big> PowersOfTen(int count) {
  std::vector<Big> powers{Big::Of(1)};
  while (static_cast<int>(powers.size()) < count) powers.push_back(powers.back().Times(10));
  return powers;
}

// ---- Logarithm estimates -------------------------------------------------------

TEST(FormatterConstants, FloorLog10Pow2IsExactOverItsDomain) {
  // 2^e lies in [10^k, 10^(k + 1)) for k = FloorLog10Pow2(e); for e < 0,
  // with n = -e, that is 10^(-k - 1) < 2^n <= 10^-k.
  const std::vector<Big> ten = PowersOfTen(kFloorLog10Pow2Limit / 3 + 3);
  Big two = Big::Of(1);  // 2^n
  int failures = 0;
  for (int n = 0; n <= kFloorLog10Pow2Limit && failures < 5; ++n, two = two.Times(2)) {
    const int up = FloorLog10Pow2(n);
    if (!(up >= 0 && ten[static_cast<std::size_t>(up)] <= two &&
          two < ten[static_cast<std::size_t>(up) + 1])) {
      ADD_FAILURE() << "FloorLog10Pow2(" << n << ") = " << up;
      ++failures;
    }
    if (n == 0) continue;
    const int down = FloorLog10Pow2(-n);
    if (!(down < 0 && ten[static_cast<std::size_t>(-down - 1)] < two &&
          two <= ten[static_cast<std::size_t>(-down)])) {
      ADD_FAILURE() << "FloorLog10Pow2(" << -n << ") = " << down;
      ++failures;
    }
  }
}

TEST(FormatterConstants, BitLengthOfPow5IsExactOverItsDomain) {
  Big five = Big::Of(1);  // 5^p
  int failures = 0;
  for (int p = 0; p <= kBitLengthOfPow5Limit && failures < 5; ++p, five = five.Times(5)) {
    if (BitLengthOfPow5(p) != five.BitLength()) {
      ADD_FAILURE() << "BitLengthOfPow5(" << p << ") = " << BitLengthOfPow5(p) << ", 5^" << p
                    << " has " << five.BitLength() << " bits";
      ++failures;
    }
  }
}

// ---- The table of powers of five ---------------------------------------------

// H x 2^g <= 5^q < (H + 1) x 2^g for every scale, H exact up to 5^55 and
// exactly 128 bits beyond it and for the reciprocals.
TEST(FormatterConstants, Pow5TableBracketsEveryPower) {
  int failures = 0;
  for (int q = kPow5MinScale; q <= kPow5MaxScale && failures < 5; ++q) {
    SCOPED_TRACE("5^" + std::to_string(q));
    const Pow5Approximation& entry = Pow5Entry(q);
    const Big h = Big::Of128(entry.high, entry.low);
    const Big h_plus_1 = h.Plus(Big::Of(1));
    const int g = Pow5BinaryExponent(q);
    const Big power = Big::PowerOf(5, q < 0 ? -q : q);
    bool ok;
    if (q >= 0 && q <= kExactPow5MaxScale) {
      ok = g == 0 && h == power;
    } else if (q > kExactPow5MaxScale) {
      ok = h.BitLength() == 128 && g > 0 && h.Shifted(g) <= power && power < h_plus_1.Shifted(g);
    } else {
      // 1 / 5^p with p = -q: H x 2^g <= 5^-p  <=>  H x 5^p <= 2^-g.
      const Big two = Big::Of(1).Shifted(-g);
      ok = h.BitLength() == 128 && h.Times(power) <= two && two < h_plus_1.Times(power);
    }
    if (!ok) {
      ADD_FAILURE() << "table entry " << entry.high << ":" << entry.low << " with g = " << g;
      ++failures;
    }
  }
  // The exact entries end where 5^q stops fitting 128 bits, and the
  // one-word ones where it stops fitting 64.
  EXPECT_EQ(Big::PowerOf(5, kExactPow5MaxScale).BitLength(), 128);
  EXPECT_GT(Big::PowerOf(5, kExactPow5MaxScale + 1).BitLength(), 128);
  EXPECT_LE(Big::PowerOf(5, kMaxPow5In64Bits).BitLength(), 64);
  EXPECT_GT(Big::PowerOf(5, kMaxPow5In64Bits + 1).BitLength(), 64);
  EXPECT_LE(Big::PowerOf(5, kMaxPow5DividingMantissa).BitLength(), 53);
  EXPECT_GT(Big::PowerOf(5, kMaxPow5DividingMantissa + 1).BitLength(), 53);
}

// ---- Divisions by constants ----------------------------------------------------

// floor(x x M / 2^k) = floor(x / d) for every x < limit when M = ceil(2^k / d)
// and (M x d - 2^k) x (limit - 1) < 2^k: write x = a d + r with r < d; then
// x M / 2^k = a + r / d + x (M d - 2^k) / (d 2^k) and the last two terms
// stay below (d - 1) / d + 1 / d.
void ExpectMultiplyShiftDivides(std::uint64_t multiplier, int shift, std::uint64_t divisor,
                                const Big& limit) {
  const Big two_k = Big::Of(1).Shifted(shift);
  const Big product = Big::Of(multiplier).Times(Big::Of(divisor));
  ASSERT_TRUE(two_k <= product) << "the multiplier is below 2^k / d";
  const Big excess = product.Minus(two_k);
  EXPECT_TRUE(excess < Big::Of(divisor)) << "the multiplier is not ceil(2^k / d)";
  EXPECT_TRUE(excess.Times(limit.Minus(Big::Of(1))) < two_k)
      << "the multiplier's excess reaches a whole unit below the limit";
}

// Values around every multiple of d near 0, 2^32, 2^53, 2^60 and 2^64, and
// random ones.
std::vector<std::uint64_t> DivisionProbes(std::uint64_t divisor) {
  std::vector<std::uint64_t> probes;
  for (std::uint64_t base : {std::uint64_t{0}, std::uint64_t{1} << 32, std::uint64_t{1} << 53,
                             std::uint64_t{1} << 60, UINT64_MAX - 1000 * divisor}) {
    const std::uint64_t start = base - base % divisor;
    for (std::uint64_t i = 0; i < 1000; ++i) {
      for (std::uint64_t offset : {std::uint64_t{0}, divisor - 1}) {
        probes.push_back(start + i * divisor + offset);
      }
    }
  }
  probes.push_back(UINT64_MAX);
  std::mt19937_64 random(7);
  for (int i = 0; i < 100000; ++i) probes.push_back(random() >> (random() % 64));
  return probes;
}

TEST(FormatterConstants, DivideBy10IsExactForEverySixtyFourBitValue) {
  EXPECT_EQ(kDivideBy10Shift - 64, 3);
  ExpectMultiplyShiftDivides(kDivideBy10Multiplier, kDivideBy10Shift, 10, Big::Of(1).Shifted(64));
  for (std::uint64_t x : DivisionProbes(10)) {
    ASSERT_EQ(DivideBy10(x), x / 10) << x;
  }
}

TEST(FormatterConstants, DivideBy10Pow11IsExactForEverySixtyFourBitValue) {
  constexpr std::uint64_t kTenPow11 = 100000000000u;
  // floor(floor(x / 2^11) / 5^11) = floor(x / 10^11); x / 2^11 < 2^53.
  ExpectMultiplyShiftDivides(kDivideBy5Pow11Multiplier, kDivideBy5Pow11Shift, 48828125,
                             Big::Of(1).Shifted(53));
  for (std::uint64_t x : DivisionProbes(kTenPow11)) {
    ASSERT_EQ(DivideBy10Pow11(x), x / kTenPow11) << x;
  }
}

// ---- The one-word product -------------------------------------------------------

// Every binary exponent whose decimal scale falls in [0, 27]: the shift
// stays in the range OneWordScaledFloor handles, the result has 18 or 19
// digits for the smallest and the largest mantissa (so for all between),
// and the result matches exact arithmetic.
TEST(FormatterConstants, OneWordScaledFloorCoversItsWholeRange) {
  const Big ten17 = Big::Of(kTenPow17);
  const Big ten19 = Big::Of(kTenPow18).Times(10);
  std::mt19937_64 random(11);
  int lowest_top_bit = INT32_MAX;
  int highest_top_bit = INT32_MIN;
  for (int biased = 1; biased < kExponentFieldMax; ++biased) {
    const int scale = ScaleForTopBit(biased - kExponentBias);
    if (scale < 0 || scale > kMaxPow5In64Bits) continue;
    lowest_top_bit = std::min(lowest_top_bit, biased - kExponentBias);
    highest_top_bit = std::max(highest_top_bit, biased - kExponentBias);
    const int exponent = biased - kBinaryExponentOffset;
    const int shift = exponent + scale;
    SCOPED_TRACE("exponent " + std::to_string(exponent) + ", scale " + std::to_string(scale));
    EXPECT_GE(shift, -60);
    const Big pow5 = Big::PowerOf(5, scale);
    const auto exact = [&](std::uint64_t mantissa) {
      const Big product = Big::Of(mantissa).Times(pow5);
      return shift >= 0 ? product.Shifted(shift) : product.ShiftedRight(-shift);
    };
    EXPECT_TRUE(ten17 <= exact(kHiddenBit)) << "fewer than 18 digits";
    EXPECT_TRUE(exact(2 * kHiddenBit - 1) < ten19) << "more than 19 digits";
    const std::uint64_t mantissas[] = {kHiddenBit, 2 * kHiddenBit - 1, kHiddenBit | random() >> 12,
                                       kHiddenBit | random() >> 12};
    for (std::uint64_t mantissa : mantissas) {
      EXPECT_EQ(OneWordScaledFloor(mantissa, exponent, scale), exact(mantissa).ToUint64())
          << mantissa;
    }
  }
  // Doubles from 2^-33 (1.2e-10) to below 2^60 (1.2e18).
  EXPECT_EQ(lowest_top_bit, -33);
  EXPECT_EQ(highest_top_bit, 59);
}

// ---- The seven-digit quick path ------------------------------------------------

// |a - b|.
Big Distance(const Big& a, const Big& b) { return b <= a ? a.Minus(b) : b.Minus(a); }

TEST(FormatterConstants, QuickPowersOfTenAreTheNearestDoubles) {
  const std::vector<Big> powers = PowersOfTen(kQuickMaxScale + 1);
  for (int scale = -kQuickMaxScale; scale <= kQuickMaxScale; ++scale) {
    SCOPED_TRACE("10^" + std::to_string(scale));
    const double power = QuickPow10(scale);
    const Big& ten = powers[static_cast<std::size_t>(scale < 0 ? -scale : scale)];
    // Each candidate d = m x 2^e against 10^scale, all scaled by 2^kShift
    // (and by 10^-scale below 1) to whole numbers.
    constexpr int kShift = 200;
    const auto scaledDistance = [&](double d) {
      int e;
      const double fraction = std::frexp(d, &e);  // d = fraction x 2^e
      const Big m = Big::Of(static_cast<std::uint64_t>(std::ldexp(fraction, 53)));
      const Big candidate = m.Shifted(kShift + e - 53);
      return scale >= 0 ? Distance(candidate, ten.Shifted(kShift))
                        : Distance(candidate.Times(ten), Big::Of(1).Shifted(kShift));
    };
    const Big here = scaledDistance(power);
    if (scale >= 0) {
      EXPECT_TRUE(here == Big()) << "not exact";
    }
    EXPECT_TRUE(here < scaledDistance(std::nextafter(power, 0.0)));
    EXPECT_TRUE(here < scaledDistance(std::nextafter(power, 1e300)));
  }
}

TEST(FormatterConstants, QuickDecadeEstimateMatchesTheIntegerOne) {
  for (int top = kQuickMinTopBit; top <= kQuickMaxTopBit; ++top) {
    const double product = top * kLog10Of2;
    EXPECT_EQ(static_cast<int>(std::floor(product)), FloorLog10Pow2(top)) << top;
    // Zero, or far from a whole number, so that no rounding of the product
    // matters.
    if (top != 0) {
      EXPECT_GT(std::fabs(product - std::round(product)), 1e-9) << top;
    }
  }
}

TEST(FormatterConstants, SevenDigitDivisionsAreExactBelowTheirLimits) {
  const auto check = [](std::uint64_t multiplier, int shift, std::uint64_t divisor,
                        std::uint64_t limit, int laneBits) {
    SCOPED_TRACE("division by " + std::to_string(divisor));
    EXPECT_LT((limit - 1) * multiplier, std::uint64_t{1} << laneBits)
        << "the product leaves its lane";
    for (std::uint64_t x = 0; x < limit; ++x) {
      ASSERT_EQ(x * multiplier >> shift, x / divisor) << x;
    }
  };
  // Products below 2^51, 2^29 and 2^15: well inside 64-, 32- and 16-bit lanes.
  check(kDivideBy10Pow4Multiplier, kDivideBy10Pow4Shift, 10000, kDivideBy10Pow4Limit, 51);
  check(kDivideBy100Multiplier, kDivideBy100Shift, 100, kDivideBy100Limit, 29);
  check(kDivideBy10Multiplier16, kDivideBy10Shift16, 10, kDivideBy10Limit16, 15);
  // The lanes hold at most 10^7 - 1, 9999 and 99.
  EXPECT_GE(kDivideBy10Pow4Limit, 10000000u);
  EXPECT_GE(kDivideBy100Limit, 10000u);
  EXPECT_GE(kDivideBy10Limit16, 100u);
}

TEST(FormatterConstants, SevenDigitTextSpellsEverySevenDigitNumber) {
  char expected[9] = "0.000000";
  for (std::uint32_t n = 1000000; n < 10000000; ++n) {
    std::uint32_t rest = n;
    for (int i = 7; i >= 2; --i, rest /= 10) expected[i] = static_cast<char>('0' + rest % 10);
    expected[0] = static_cast<char>('0' + rest);
    const std::uint64_t text = SevenDigitText(n);
    ASSERT_EQ(std::memcmp(&text, expected, 8), 0) << n;
  }
}

}  // namespace
}  // namespace korvane::format_detail
