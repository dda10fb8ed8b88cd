#include "conversion/number_text/exact_decimal.h"

#include <array>
#include <cassert>

namespace korvane {
namespace {

// 32-bit limbs keep the arithmetic identical on every target; 34 of them
// hold m x 5^342 (848 bits) and m x 2^970 (1023 bits).
constexpr int kMaxLimbs = 34;

struct BigUnsigned {
  std::array<std::uint32_t, kMaxLimbs> limbs{};  // least significant first
  int size = 0;                                  // no leading zero limbs
};

constexpr BigUnsigned FromUint64(std::uint64_t value) {
  BigUnsigned x;
  while (value != 0) {
    x.limbs[x.size++] = static_cast<std::uint32_t>(value);
    value >>= 32;
  }
  return x;
}

constexpr void MultiplySmall(BigUnsigned& x, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (int i = 0; i < x.size; ++i) {
    const std::uint64_t product = std::uint64_t{x.limbs[i]} * factor + carry;
    x.limbs[i] = static_cast<std::uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) {
    assert(x.size < kMaxLimbs);
    x.limbs[x.size++] = static_cast<std::uint32_t>(carry);
  }
}

// Bits of 5^p, counted on the big number itself.
constexpr int BitsOfPow5(int p) {
  BigUnsigned x = FromUint64(1);
  for (int i = 0; i < p; ++i) MultiplySmall(x, 5);
  int bits = 32 * (x.size - 1);
  for (std::uint32_t top = x.limbs[x.size - 1]; top != 0; top >>= 1) ++bits;
  return bits;
}
static_assert(kMaxExactMantissaBits + BitsOfPow5(kMaxExactDecimalScale) <= 32 * kMaxLimbs &&
                  kMaxExactMantissaBits + kMaxExactBinaryExponent - 1 <= 32 * kMaxLimbs,
              "m x 5^342 and m x 2^970 must fit the limbs");

BigUnsigned Multiply(const BigUnsigned& a, const BigUnsigned& b) {
  BigUnsigned product;
  if (a.size == 0 || b.size == 0) return product;
  assert(a.size + b.size <= kMaxLimbs);
  for (int i = 0; i < a.size; ++i) {
    std::uint64_t carry = 0;
    for (int j = 0; j < b.size; ++j) {
      // (2^32 - 1)^2 + 2 x (2^32 - 1) = 2^64 - 1: never overflows.
      const std::uint64_t sum =
          std::uint64_t{a.limbs[i]} * b.limbs[j] + product.limbs[i + j] + carry;
      product.limbs[i + j] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
    product.limbs[i + b.size] = static_cast<std::uint32_t>(carry);
  }
  product.size = a.size + b.size;
  if (product.limbs[product.size - 1] == 0) --product.size;
  return product;
}

void ShiftLeft(BigUnsigned& x, int bits) {
  if (x.size == 0 || bits == 0) return;
  const int limb_shift = bits / 32;
  const int bit_shift = bits % 32;
  int new_size = x.size + limb_shift + 1;
  assert(new_size <= kMaxLimbs);
  for (int i = new_size - 1; i >= limb_shift; --i) {
    const int source = i - limb_shift;
    const std::uint64_t high = source < x.size ? x.limbs[source] : 0;
    const std::uint64_t low = source >= 1 ? x.limbs[source - 1] : 0;
    x.limbs[i] = static_cast<std::uint32_t>(((high << 32 | low) << bit_shift) >> 32);
  }
  for (int i = 0; i < limb_shift; ++i) x.limbs[i] = 0;
  while (x.limbs[new_size - 1] == 0) --new_size;
  x.size = new_size;
}

int BitLength(const BigUnsigned& x) {
  if (x.size == 0) return 0;
  return 32 * x.size - __builtin_clz(x.limbs[x.size - 1]);
}

// floor(x / 2^offset) mod 2^64.
std::uint64_t ExtractBits64(const BigUnsigned& x, int offset) {
  const int first = offset / 32;
  const int bit = offset % 32;
  const auto limb = [&x](int i) -> std::uint64_t { return i < x.size ? x.limbs[i] : 0; };
  std::uint64_t bits = (limb(first) | limb(first + 1) << 32) >> bit;
  if (bit != 0) bits |= limb(first + 2) << (64 - bit);
  return bits;
}

int Compare(const BigUnsigned& a, const BigUnsigned& b) {
  if (a.size != b.size) return a.size < b.size ? -1 : 1;
  for (int i = a.size - 1; i >= 0; --i) {
    if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
  }
  return 0;
}

// a -= b, for a >= b.
void Subtract(BigUnsigned& a, const BigUnsigned& b) {
  assert(Compare(a, b) >= 0);
  std::uint64_t borrow = 0;
  for (int i = 0; i < a.size; ++i) {
    const std::uint64_t subtrahend = (i < b.size ? b.limbs[i] : 0) + borrow;
    borrow = a.limbs[i] < subtrahend ? 1 : 0;
    a.limbs[i] = static_cast<std::uint32_t>(a.limbs[i] - subtrahend);
  }
  while (a.size > 0 && a.limbs[a.size - 1] == 0) --a.size;
}

// floor((high x 2^64 + low) / divisor), for high < divisor.
std::uint64_t DivideWide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) {
  assert(high < divisor);
#if KORVANE_HAS_NATIVE_UINT128
  __extension__ typedef unsigned __int128 NativeUint128;
  return static_cast<std::uint64_t>(((static_cast<NativeUint128>(high) << 64) | low) / divisor);
#else
  // Two 32-bit quotient digits by schoolbook division with a normalized
  // divisor; each estimate is at most two too large and gets corrected.
  constexpr std::uint64_t kDigit = std::uint64_t{1} << 32;
  const int shift = __builtin_clzll(divisor);
  divisor <<= shift;
  const std::uint64_t divisor_high = divisor >> 32;
  const std::uint64_t divisor_low = divisor & 0xFFFFFFFFu;
  const std::uint64_t top = shift == 0 ? high : (high << shift) | (low >> (64 - shift));
  const std::uint64_t rest = low << shift;
  const std::uint64_t rest_high = rest >> 32;
  const std::uint64_t rest_low = rest & 0xFFFFFFFFu;

  std::uint64_t quotient_high = top / divisor_high;
  std::uint64_t remainder = top - quotient_high * divisor_high;
  while (quotient_high >= kDigit || quotient_high * divisor_low > (remainder << 32 | rest_high)) {
    --quotient_high;
    remainder += divisor_high;
    if (remainder >= kDigit) break;
  }
  // Wraps modulo 2^64, but the true partial remainder is below divisor.
  const std::uint64_t middle = (top << 32) + rest_high - quotient_high * divisor;
  std::uint64_t quotient_low = middle / divisor_high;
  remainder = middle - quotient_low * divisor_high;
  while (quotient_low >= kDigit || quotient_low * divisor_low > (remainder << 32 | rest_low)) {
    --quotient_low;
    remainder += divisor_high;
    if (remainder >= kDigit) break;
  }
  return quotient_high << 32 | quotient_low;
#endif
}

// 5^q = 5^(13 j) x 5^r with r < 13: a small factor of 32 bits and a table
// of 27 big powers, built at compile time.
constexpr int kPow5Step = 13;
constexpr std::array<std::uint32_t, kPow5Step> kSmallPow5 = {
    1u,     5u,      25u,      125u,     625u,      3125u,     15625u,
    78125u, 390625u, 1953125u, 9765625u, 48828125u, 244140625u};
constexpr std::uint32_t kPow5PerStep = 1220703125u;  // 5^13
constexpr bool SmallPowersAreExact() {
  std::uint64_t power = 1;
  for (int r = 0; r < kPow5Step; ++r, power *= 5) {
    if (kSmallPow5[static_cast<std::size_t>(r)] != power) return false;
  }
  return power == kPow5PerStep && power <= UINT32_MAX;
}
static_assert(SmallPowersAreExact(), "kSmallPow5[r] must be 5^r, and 5^13 one limb");

constexpr int kPow5TableSize = kMaxExactDecimalScale / kPow5Step + 1;

constexpr std::array<BigUnsigned, kPow5TableSize> MakePow5Table() {
  std::array<BigUnsigned, kPow5TableSize> table{};
  table[0] = FromUint64(1);
  for (int j = 1; j < kPow5TableSize; ++j) {
    table[j] = table[j - 1];
    MultiplySmall(table[j], kPow5PerStep);
  }
  return table;
}

constexpr std::array<BigUnsigned, kPow5TableSize> kPow5Table = MakePow5Table();

BigUnsigned TimesPow5(std::uint64_t factor, int exponent) {
  assert(exponent >= 0 && exponent <= kMaxExactDecimalScale);
  BigUnsigned small = FromUint64(factor);
  MultiplySmall(small, kSmallPow5[exponent % kPow5Step]);
  return Multiply(small, kPow5Table[exponent / kPow5Step]);
}

// floor(numerator / divisor) for a quotient below 2^64: estimated from the
// divisor's top 64 bits (never too large, at most a few units too small),
// then corrected with exact arithmetic. A quotient of 2^64 or more is
// outside ExactScaledFloor's domain: asserted, and 0 in release builds.
std::uint64_t DivideToUint64(const BigUnsigned& numerator, const BigUnsigned& divisor) {
  const int shift = BitLength(divisor) > 64 ? BitLength(divisor) - 64 : 0;
  const std::uint64_t divisor_top = ExtractBits64(divisor, shift);
  const std::uint64_t numerator_high = ExtractBits64(numerator, shift + 64);
  const std::uint64_t numerator_low = ExtractBits64(numerator, shift);

  std::uint64_t quotient;
  if (shift == 0) {
    if (numerator_high >= divisor_top) {
      assert(false && "quotient of 2^64 or more");
      return 0;
    }
    quotient = DivideWide(numerator_high, numerator_low, divisor_top);
  } else if (divisor_top == UINT64_MAX) {
    quotient = numerator_high;
  } else {
    // The dropped divisor bits add less than one unit to divisor_top.
    if (numerator_high > divisor_top) {
      assert(false && "quotient of 2^64 or more");
      return 0;
    }
    quotient = DivideWide(numerator_high, numerator_low, divisor_top + 1);
  }
  BigUnsigned remainder = numerator;
  Subtract(remainder, Multiply(divisor, FromUint64(quotient)));
  while (Compare(remainder, divisor) >= 0) {
    Subtract(remainder, divisor);
    ++quotient;
  }
  return quotient;
}

}  // namespace

std::uint64_t ExactScaledFloor(std::uint64_t mantissa, int binary_exponent, int decimal_scale) {
  if (mantissa == 0 || mantissa >> kMaxExactMantissaBits != 0 ||
      binary_exponent < kMinExactBinaryExponent || binary_exponent > kMaxExactBinaryExponent ||
      decimal_scale < kMinExactDecimalScale || decimal_scale > kMaxExactDecimalScale) {
    assert(false && "ExactScaledFloor called outside its domain");
    return 0;
  }
  // m x 2^e x 10^q = m x 5^q x 2^(e + q).
  const int two_exponent = binary_exponent + decimal_scale;
  if (decimal_scale >= 0) {
    const BigUnsigned scaled = TimesPow5(mantissa, decimal_scale);
    if (two_exponent >= 0) {
      // The result is below 2^64, so the whole product is in the low word.
      assert(two_exponent < 64 && BitLength(scaled) + two_exponent <= 64);
      return two_exponent < 64 ? ExtractBits64(scaled, 0) << two_exponent : 0;
    }
    return ExtractBits64(scaled, -two_exponent);
  }
  // Values of 10^18 and more: floor(m x 2^(e + q) / 5^-q), where e + q >= 0
  // whenever the quotient has 18 or 19 digits.
  assert(two_exponent >= 0);
  if (two_exponent < 0) return 0;
  BigUnsigned numerator = FromUint64(mantissa);
  ShiftLeft(numerator, two_exponent);
  return DivideToUint64(numerator, TimesPow5(1, -decimal_scale));
}

}  // namespace korvane
