// The "%e" / "%f" formatter against an independent exact reference: the
// double's full decimal expansion as a digit string, rounded the legacy way
// (first 18 digits, round to 17 on the 18th, then to the printed digits).
#include "conversion/number_text/number_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace korvane {
namespace {

double FromBits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::uint64_t ToBits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double FloatFromBits(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double StepUlps(double value, int steps) {
  return FromBits(ToBits(value) + static_cast<std::uint64_t>(steps));
}

std::string HexBits(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(ToBits(value)));
  return text;
}

// ---- Reference ----------------------------------------------------------

// |value| = 0.d1 d2 d3 ... x 10^(exponent + 1): digits[0] is nonzero and
// stands at 10^exponent.
struct DecimalDigits {
  std::string digits;
  int exponent;
};

// Exact expansion of a finite nonzero |value| = m x 2^e: m x 2^e for e >= 0,
// m x 5^-e / 10^-e otherwise. Only multiplications by small factors, in base
// 10^9, so nothing is approximated.
DecimalDigits ExpandExactly(double value) {
  const std::uint64_t bits = ToBits(value) & ~(std::uint64_t{1} << 63);
  const int biased = static_cast<int>(bits >> 52);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  constexpr std::uint32_t kBase = 1000000000;
  std::vector<std::uint32_t> limbs;  // least significant first
  for (std::uint64_t rest = mantissa; rest != 0; rest /= kBase) {
    limbs.push_back(static_cast<std::uint32_t>(rest % kBase));
  }
  const auto multiply = [&limbs](std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    for (; carry != 0; carry /= kBase) {
      limbs.push_back(static_cast<std::uint32_t>(carry % kBase));
    }
  };
  for (int left = exponent; left > 0; left -= 29) {
    multiply(std::uint32_t{1} << std::min(left, 29));
  }
  for (int left = -exponent; left > 0; left -= 13) {
    std::uint32_t power = 1;
    for (int i = 0; i < std::min(left, 13); ++i) power *= 5;
    multiply(power);
  }
  std::string text;
  for (auto limb = limbs.rbegin(); limb != limbs.rend(); ++limb) {
    char chunk[16];
    std::snprintf(chunk, sizeof chunk, "%09u", static_cast<unsigned>(*limb));
    text += chunk;
  }
  text.erase(0, text.find_first_not_of('0'));
  const int point_shift = exponent < 0 ? exponent : 0;
  return {text, static_cast<int>(text.size()) - 1 + point_shift};
}

// Keeps the first `count` digits, rounding half up on the next one; a carry
// out of the first digit raises the exponent.
DecimalDigits RoundHalfUp(DecimalDigits number, std::size_t count) {
  const bool round_up = number.digits.size() > count && number.digits[count] >= '5';
  number.digits.resize(count, '0');
  if (round_up) {
    std::size_t i = count;
    while (i > 0 && number.digits[i - 1] == '9') number.digits[--i] = '0';
    if (i > 0) {
      ++number.digits[i - 1];
    } else {
      number.digits.insert(0, "1");
      number.digits.pop_back();
      ++number.exponent;
    }
  }
  return number;
}

// The 18 digits, rounded on the 18th: what the legacy runtime prints from.
DecimalDigits Legacy17Digits(double value) { return RoundHalfUp(ExpandExactly(value), 17); }

std::string ReferenceExponential(double value) {
  const std::string sign = std::signbit(value) ? "-" : "";
  if (value == 0) return sign + "0.000000e+000";
  const DecimalDigits printed = RoundHalfUp(Legacy17Digits(value), 7);
  char exponent[8];
  std::snprintf(exponent, sizeof exponent, "%+04d", printed.exponent);
  return sign + printed.digits[0] + "." + printed.digits.substr(1) + "e" + exponent;
}

std::string ReferenceFixed(double value) {
  const std::string sign = std::signbit(value) ? "-" : "";
  if (value == 0) return sign + "0.000000";
  const DecimalDigits digits17 = Legacy17Digits(value);
  // The value in millionths, as text: the 17 digits then zeros, or the 17
  // digits cut after the millionths place and rounded half up.
  const int kept = digits17.exponent + 7;
  std::string millionths;
  if (kept >= 17) {
    millionths = digits17.digits + std::string(kept - 17, '0');
  } else if (kept >= 1) {
    const DecimalDigits rounded = RoundHalfUp(digits17, kept);
    millionths = rounded.digits;
    if (rounded.exponent != digits17.exponent) millionths += '0';
  } else if (kept == 0) {
    millionths = digits17.digits[0] >= '5' ? "1" : "0";
  } else {
    millionths = "0";
  }
  if (millionths.size() < 7) millionths.insert(0, 7 - millionths.size(), '0');
  const std::size_t point = millionths.size() - 6;
  return sign + millionths.substr(0, point) + "." + millionths.substr(point);
}

// ---- Harness --------------------------------------------------------------

using Formatter = char* (*)(double, char*);

// Runs one formatter and checks it wrote no more than it reports: no
// terminator, nothing past the returned end, within the documented bound.
std::string Render(Formatter format, double value, std::size_t max_length) {
  constexpr char kUntouched = '\x7f';
  char buffer[kMaxFixedLength + 32];
  std::memset(buffer, kUntouched, sizeof buffer);
  char* end = format(value, buffer);
  const std::size_t length = static_cast<std::size_t>(end - buffer);
  EXPECT_LE(length, max_length) << HexBits(value);
  EXPECT_TRUE(std::all_of(end, buffer + sizeof buffer, [](char c) { return c == kUntouched; }))
      << "wrote past the returned end for " << HexBits(value);
  return std::string(buffer, end);
}

struct Outputs {
  std::string exponential, fixed, exponential_exact, fixed_exact;
};

Outputs RenderAll(double value) {
  return {Render(FormatExponential, value, kMaxExponentialLength),
          Render(FormatFixed, value, kMaxFixedLength),
          Render(FormatExponentialExact, value, kMaxExponentialLength),
          Render(FormatFixedExact, value, kMaxFixedLength)};
}

// Both formats, fast and exact, against the reference.
::testing::AssertionResult MatchesReference(double value) {
  const Outputs out = RenderAll(value);
  const std::string exponential = ReferenceExponential(value);
  const std::string fixed = ReferenceFixed(value);
  if (out.exponential == exponential && out.exponential_exact == exponential &&
      out.fixed == fixed && out.fixed_exact == fixed) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << HexBits(value) << ": expected " << exponential << " / " << fixed << ", got "
         << out.exponential << " (exact " << out.exponential_exact << ") / " << out.fixed
         << " (exact " << out.fixed_exact << ")";
}

// Checks a whole sample, reporting only the first few mismatches.
void ExpectAllMatchReference(const std::vector<double>& values, const char* sample_name) {
  int mismatches = 0;
  for (double value : values) {
    const ::testing::AssertionResult result = MatchesReference(value);
    if (!result && ++mismatches <= 10) {
      ADD_FAILURE() << sample_name << " " << result.message();
    }
  }
  EXPECT_EQ(mismatches, 0) << "mismatches in " << sample_name;
}

// ---- Tests ----------------------------------------------------------------

TEST(NumberFormat, RendersKnownValues) {
  struct Case {
    double value;
    const char* exponential;
    std::string fixed;
  };
  const Case cases[] = {
      {1234.0625, "1.234063e+003", "1234.062500"},  // tie rounds away from 0
      {1e-13, "1.000000e-013", "0.000000"},
      {0.0, "0.000000e+000", "0.000000"},
      {-0.0, "-0.000000e+000", "-0.000000"},
      {0.001, "1.000000e-003", "0.001000"},
      {1000.0, "1.000000e+003", "1000.000000"},
      {-2.5, "-2.500000e+000", "-2.500000"},
      {9.9999999e-1, "1.000000e+000", "1.000000"},  // carry into exponent
      {-1e-7, "-1.000000e-007", "-0.000000"},       // sign of a printed zero
      {1.5e-6, "1.500000e-006", "0.000002"},
      {std::numeric_limits<double>::denorm_min(), "4.940656e-324", "0.000000"},
      {1e-320, "9.999889e-321", "0.000000"},
      {DBL_MAX, "1.797693e+308", "17976931348623157" + std::string(292, '0') + ".000000"},
      {-DBL_MAX, "-1.797693e+308", "-17976931348623157" + std::string(292, '0') + ".000000"},
      // Digits past the 17th significant one print as zeros.
      {1e30f, "1.000000e+030", "1000000015047466200000000000000.000000"},
      {FLT_MAX, "3.402823e+038", "340282346638528860000000000000000000000.000000"},
  };
  for (const Case& c : cases) {
    const Outputs out = RenderAll(c.value);
    EXPECT_EQ(out.exponential, c.exponential) << HexBits(c.value);
    EXPECT_EQ(out.exponential_exact, c.exponential) << HexBits(c.value);
    EXPECT_EQ(out.fixed, c.fixed) << HexBits(c.value);
    EXPECT_EQ(out.fixed_exact, c.fixed) << HexBits(c.value);
    EXPECT_TRUE(MatchesReference(c.value));
  }
}

TEST(NumberFormat, NonFiniteValuesPrintLegacyMarkers) {
  struct Case {
    std::uint64_t bits;
    const char* fixed;  // "%e" adds "e+000"
  };
  const Case cases[] = {
      {0x7FF0000000000000u, "1.#INF00"},  {0xFFF0000000000000u, "-1.#INF00"},
      {0xFFF8000000000000u, "-1.#IND00"},  // default NaN of invalid operations
      {0x7FF8000000000000u, "1.#QNAN0"},   // same payload, sign clear
      {0xFFF8000000000001u, "-1.#QNAN0"},  // sign set, payload
      {0x7FFFFFFFFFFFFFFFu, "1.#QNAN0"},  {0xFFFC000000000000u, "-1.#QNAN0"},
      {0x7FF0000000000001u, "1.#SNAN0"},  // quiet bit clear
      {0x7FF7FFFFFFFFFFFFu, "1.#SNAN0"},  {0xFFF4000000000000u, "-1.#SNAN0"},
  };
  for (const Case& c : cases) {
    const double value = FromBits(c.bits);
    const Outputs out = RenderAll(value);
    const std::string exponential = std::string(c.fixed) + "e+000";
    EXPECT_EQ(out.exponential, exponential) << HexBits(value);
    EXPECT_EQ(out.exponential_exact, exponential) << HexBits(value);
    EXPECT_EQ(out.fixed, c.fixed) << HexBits(value);
    EXPECT_EQ(out.fixed_exact, c.fixed) << HexBits(value);
  }
}

std::string ExponentText(int exponent) {
  char text[8];
  std::snprintf(text, sizeof text, "%+04d", exponent);
  return text;
}

// Doubles within two ulps of the decimal `halfway` (at most 17 digits) whose
// exact value lies below it but whose 17-digit rounding lands on it.
std::vector<double> BelowButRoundingOnto(const DecimalDigits& halfway) {
  const std::string text = halfway.digits.substr(0, 1) + "." + halfway.digits.substr(1) + "e" +
                           std::to_string(halfway.exponent);
  const double nearest = std::strtod(text.c_str(), nullptr);
  std::string padded = halfway.digits;
  padded.resize(17, '0');
  std::vector<double> found;
  for (int step = -2; step <= 2; ++step) {
    const double candidate = StepUlps(nearest, step);
    const DecimalDigits exact = ExpandExactly(candidate);
    const DecimalDigits digits17 = RoundHalfUp(exact, 17);
    if (exact.exponent == halfway.exponent && exact.digits < padded &&
        digits17.exponent == halfway.exponent && digits17.digits == padded) {
      found.push_back(candidate);
    }
  }
  return found;
}

// Correct rounding would round these down; the legacy runtime rounds the
// 17-digit value, which sits exactly on the tie, away from zero.
TEST(NumberFormat, ExponentialRoundsFromSeventeenDigits) {
  struct Series {
    const char* halfway;  // 8 digits ending in 5
    const char* printed;  // mantissa printed for it
    int exponent_carry;
  };
  const Series series[] = {
      {"12345675", "1.234568", 0}, {"31415925", "3.141593", 0}, {"99999995", "1.000000", 1}};
  int found = 0;
  for (const Series& s : series) {
    for (int exponent = -300; exponent <= 300; ++exponent) {
      for (double value : BelowButRoundingOnto({s.halfway, exponent})) {
        ++found;
        const std::string expected = s.printed + ("e" + ExponentText(exponent + s.exponent_carry));
        const Outputs out = RenderAll(value);
        EXPECT_EQ(out.exponential, expected) << HexBits(value);
        EXPECT_EQ(out.exponential_exact, expected) << HexBits(value);
      }
    }
  }
  ASSERT_GE(found, 100) << "the search should find many such doubles";
}

TEST(NumberFormat, FixedRoundsFromSeventeenDigits) {
  int found = 0;
  const auto expect_fixed = [&found](const DecimalDigits& halfway, const std::string& expected) {
    for (double value : BelowButRoundingOnto(halfway)) {
      ++found;
      EXPECT_EQ(Render(FormatFixed, value, kMaxFixedLength), expected) << HexBits(value);
      EXPECT_EQ(Render(FormatFixedExact, -value, kMaxFixedLength), "-" + expected)
          << HexBits(value);
    }
  };
  for (int i = 0; i < 400; ++i) {
    // i.1234565 prints i.123457 and i.9999995 carries into (i + 1).000000.
    const std::string integer = std::to_string(i);
    const int exponent = static_cast<int>(integer.size()) - 1;
    if (i == 0) {
      expect_fixed({"1234565", -1}, "0.123457");
      expect_fixed({"9999995", -1}, "1.000000");
    } else {
      expect_fixed({integer + "1234565", exponent}, integer + ".123457");
      expect_fixed({integer + "9999995", exponent}, std::to_string(i + 1) + ".000000");
    }
    // (i + 0.5) millionths prints i + 1 millionths.
    const std::string halfway = std::to_string(10 * i + 5);
    char expected[16];
    std::snprintf(expected, sizeof expected, "0.%06d", i + 1);
    expect_fixed({halfway, static_cast<int>(halfway.size()) - 8}, expected);
  }
  ASSERT_GE(found, 40) << "the search should find many such doubles";
}

// Doubles a hair below a power of ten (18 digits 99999999999999999x with
// x >= 5): the 17-digit rounding itself carries into the next exponent.
TEST(NumberFormat, SeventeenDigitRoundingCarriesIntoExponent) {
  int found = 0;
  for (int exponent = -323; exponent <= 308; ++exponent) {
    const double nearest = std::strtod(("1e" + std::to_string(exponent)).c_str(), nullptr);
    for (int step = -2; step <= 0; ++step) {
      const double value = StepUlps(nearest, step);
      const DecimalDigits exact = ExpandExactly(value);
      if (exact.exponent != exponent - 1 ||
          exact.digits.compare(0, 17, std::string(17, '9')) != 0 || exact.digits[17] < '5') {
        continue;
      }
      ++found;
      std::string fixed = "0.000000";
      if (exponent >= 0) {
        fixed = "1" + std::string(exponent, '0') + ".000000";
      } else if (exponent >= -6) {
        fixed[1 - exponent] = '1';
      }
      const Outputs out = RenderAll(value);
      const std::string exponential = "1.000000e" + ExponentText(exponent);
      EXPECT_EQ(out.exponential, exponential) << HexBits(value);
      EXPECT_EQ(out.exponential_exact, exponential) << HexBits(value);
      EXPECT_EQ(out.fixed, fixed) << HexBits(value);
      EXPECT_EQ(out.fixed_exact, fixed) << HexBits(value);
    }
  }
  ASSERT_GE(found, 5) << "the search should find such doubles";
}

// Subnormals, the extremes, both sides of the fast path's range (10^-38 and
// 10^18) and every binary and decimal exponent.
TEST(NumberFormat, ExtremesAndRangeBoundariesMatchReference) {
  std::vector<double> values = {
      std::numeric_limits<double>::denorm_min(),
      2 * std::numeric_limits<double>::denorm_min(),
      1e-320,
      1e-310,
      StepUlps(DBL_MIN, -1),  // largest subnormal
      DBL_MIN,
      DBL_MAX,
      StepUlps(DBL_MAX, -1),
      std::numeric_limits<float>::denorm_min(),
      StepUlps(FLT_MIN, -1),
      FLT_MIN,
      FLT_MAX,
      1e30f,
      1e-38,
      1e-39,
      99999999999999999.0,
      999999999999999999.0,
      1e18,
      9223372036854775808.0,   // 2^63
      18446744073709551616.0,  // 2^64
      1e19,
      123456789012345678901.0,
  };
  for (int exponent = -1074; exponent <= 1023; ++exponent) {
    values.push_back(std::ldexp(1.0, exponent));
    if (exponent >= -1022) {
      values.push_back(std::ldexp(1.0, exponent) * (2 - DBL_EPSILON));
    }
  }
  for (int exponent = -323; exponent <= 308; ++exponent) {
    const double nearest = std::strtod(("1e" + std::to_string(exponent)).c_str(), nullptr);
    for (int step = -1; step <= 1; ++step) {
      values.push_back(StepUlps(nearest, step));
    }
    values.push_back(-StepUlps(nearest, 0));
  }
  ExpectAllMatchReference(values, "boundary values");
}

TEST(NumberFormat, RandomSamplesMatchReference) {
  std::mt19937_64 random(20240611);
  const auto finite_samples = [](int count, auto draw) {
    std::vector<double> values;
    while (static_cast<int>(values.size()) < count) {
      const double value = draw();
      if (std::isfinite(value)) values.push_back(value);
    }
    return values;
  };
  ExpectAllMatchReference(finite_samples(200000, [&random] { return FromBits(random()); }),
                          "random bit patterns");
  ExpectAllMatchReference(finite_samples(200000,
                                         [&random] {
                                           const auto bits = static_cast<std::uint32_t>(random());
                                           return FloatFromBits(bits);
                                         }),
                          "random floats");
  ExpectAllMatchReference(finite_samples(20000,
                                         [&random] {
                                           // Subnormal: biased exponent 0, any fraction and sign.
                                           return FromBits(random() & 0x800FFFFFFFFFFFFFu);
                                         }),
                          "random subnormals");
  ExpectAllMatchReference(finite_samples(20000,
                                         [&random] {
                                           // Whole numbers of any size up to 2^64, many of them
                                           // multiples of large powers of ten.
                                           return static_cast<double>(random() >> (random() % 64));
                                         }),
                          "random integers");
  std::uniform_real_distribution<double> decade(-13.0, 4.0);
  ExpectAllMatchReference(finite_samples(200000,
                                         [&random, &decade] {
                                           return std::pow(10.0, decade(random)) *
                                                  (random() % 2 != 0 ? -1 : 1);
                                         }),
                          "random values in 1e-13..1e4");
  std::uniform_int_distribution<int> sample_index(0, 100000000);
  ExpectAllMatchReference(
      finite_samples(100000, [&random, &sample_index] { return sample_index(random) * 1e-5; }),
      "time-column values");
}

}  // namespace
}  // namespace korvane
