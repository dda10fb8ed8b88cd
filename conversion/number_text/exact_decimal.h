// Exact integer arithmetic behind the number formatter: the 64x64 -> 128-bit
// product its fast path needs, and a big-integer evaluation of
// floor(m x 2^e x 10^q) that is exact for every finite double.
#pragma once

#include <cstdint>

// The i686 build has no unsigned __int128, so the wide arithmetic also exists
// in 32-bit halves. Defining KORVANE_PORTABLE_WIDE_ARITHMETIC selects that
// variant on any target, which lets the tests cover it natively.
#if defined(__SIZEOF_INT128__) && !defined(KORVANE_PORTABLE_WIDE_ARITHMETIC)
#define KORVANE_HAS_NATIVE_UINT128 1
#else
#define KORVANE_HAS_NATIVE_UINT128 0
#endif

namespace korvane {

struct WideProduct {
  std::uint64_t high;
  std::uint64_t low;
};

inline WideProduct MultiplyWide(std::uint64_t a, std::uint64_t b) {
#if KORVANE_HAS_NATIVE_UINT128
  __extension__ typedef unsigned __int128 NativeUint128;
  const NativeUint128 product = static_cast<NativeUint128>(a) * b;
  return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
  const std::uint64_t a_low = a & 0xFFFFFFFFu;
  const std::uint64_t a_high = a >> 32;
  const std::uint64_t b_low = b & 0xFFFFFFFFu;
  const std::uint64_t b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t low_high = a_low * b_high;
  // At most 3 x (2^32 - 1) + (2^32 - 1)^2 < 2^64: no overflow.
  const std::uint64_t middle = (low_low >> 32) + (high_low & 0xFFFFFFFFu) + low_high;
  return {a_high * b_high + (high_low >> 32) + (middle >> 32),
          (middle << 32) | (low_low & 0xFFFFFFFFu)};
#endif
}

// Largest decimal scales the exact evaluation supports: enough to bring the
// smallest subnormal and the largest double to 18 or 19 digits.
inline constexpr int kMaxExactDecimalScale = 342;
inline constexpr int kMinExactDecimalScale = -292;
// A double's mantissa and binary exponent: |value| = m x 2^e.
inline constexpr int kMaxExactMantissaBits = 53;
inline constexpr int kMinExactBinaryExponent = -1074;
inline constexpr int kMaxExactBinaryExponent = 971;

// floor(mantissa x 2^binary_exponent x 10^decimal_scale), computed without
// any approximation. Meant for the formatter, which asks for 18 or 19
// significant digits: mantissa in [1, 2^53), binary_exponent in
// [kMinExactBinaryExponent, kMaxExactBinaryExponent], decimal_scale in
// [kMinExactDecimalScale, kMaxExactDecimalScale] and a result below 2^64.
// Debug builds assert that domain; release builds return 0 outside it.
std::uint64_t ExactScaledFloor(std::uint64_t mantissa, int binary_exponent, int decimal_scale);

}  // namespace korvane
