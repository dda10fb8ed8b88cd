// Texts made eight at a time in wide registers: every time and amplitude
// text a batch hands out is the exact formatter's, including values next to
// rounding boundaries, across decades, at the ends of the quick range and
// in a batch's short last group; and a value the batch cannot decide is
// left to the full path rather than guessed.
#include "conversion/exponential_batches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "conversion/derived_quantities.h"
#include "conversion/number_format.h"
#include "conversion/time_column.h"

namespace korvane {
namespace {

std::string Exact(double value) {
  char text[kMaxExponentialLength];
  return std::string(text, FormatExponentialExact(value, text));
}

// The batch's times of rows first..first+count-1 against the exact
// formatter; returns how many the batch made itself.
int CheckTimes(double step, std::int64_t first, int count) {
  const DecadeTimeTexts decade(step, first);
  if (!decade.usable()) return 0;
  std::vector<std::uint64_t> digits(static_cast<std::size_t>(count));
  TimeDigitBatch(first, count, step, decade.scale(), digits.data());
  int made = 0;
  for (int k = 0; k < count; ++k) {
    const std::int64_t row = first + k;
    char text[kMaxExponentialLength + 8];
    const std::string got(text,
                          decade.AppendDigits(digits[static_cast<std::size_t>(k)], row, text));
    EXPECT_EQ(got, Exact(static_cast<double>(row) * step)) << "row " << row << ", step " << step;
    if (digits[static_cast<std::size_t>(k)] != 0) ++made;
  }
  return made;
}

TEST(ExponentialBatches, TimeTextsAreExactAcrossDecadesAndRoundingBoundaries) {
  if (!ExponentialBatchesAvailable()) GTEST_SKIP() << "no wide registers here";
  struct Case {
    double step;
    std::int64_t first;
    int count;
    bool mostlyQuick;  // whether the batch should make nearly every text
  };
  const Case cases[] = {
      {2e-9, 1000000, 256, true},     // the largest record's first decades
      {2e-9, 4999900, 256, false},    // into the decade of 0.01
      {1e-9, 12, 256, false},         // the first plain rows, across a decade
      {-3e-7, 123456, 256, true},     // negative times
      {1.25e-7, 800000, 256, false},  // every other row ends on ...5: a tie
      {1.0 / 3.0, 1000, 256, true},   // no short decimal at all
      {0.1, 99999990, 256, false},    // 9999999.x carries into 1.000000e+007
      {1e-22, 1000000, 256, true},    // the smallest decades the batch covers
      {1e22, 1000000, 256, false},    // past the largest
      {2e-9, 1000000, 13, true},      // a short batch
      {2e-9, 1000000, 1, true},       // a single row
      {5e-324, 1000, 256, false},     // subnormal times
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("step " + std::to_string(c.step) + " from row " + std::to_string(c.first));
    const int made = CheckTimes(c.step, c.first, c.count);
    if (c.mostlyQuick) {
      EXPECT_GE(made, c.count * 9 / 10);
    }
  }
}

TEST(ExponentialBatches, TimeTextsStayExactOnRandomStepsAndRows) {
  if (!ExponentialBatchesAvailable()) GTEST_SKIP() << "no wide registers here";
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> logStep(-15.0, 3.0);
  std::uniform_int_distribution<std::int64_t> row(1, std::int64_t{1} << 31);
  for (int i = 0; i < 2000; ++i) {
    const double step = std::pow(10.0, logStep(random)) * (i % 2 == 0 ? 1.0 : -1.0);
    CheckTimes(step, row(random), 64);
  }
}

// count samples through one batch against the exact formatter; returns how
// many texts the batch made itself.
int CheckAmplitudes(const std::vector<std::int32_t>& samples, double step) {
  const int count = static_cast<int>(samples.size());
  std::vector<unsigned char> bytes(samples.size() * 4);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto bits = static_cast<std::uint32_t>(samples[i]);
    for (int b = 0; b < 4; ++b) bytes[4 * i + static_cast<std::size_t>(b)] = bits >> (8 * b) & 0xFF;
  }
  std::vector<std::uint64_t> digits(samples.size()), exponents(samples.size());
  AmplitudeTextBatch32(bytes.data(), count, step, digits.data(), exponents.data());
  int made = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (digits[i] == 0) continue;
    ++made;
    char text[kMaxExponentialLength + 8];
    const std::string got(text, format_detail::AppendQuickText(digits[i], exponents[i], text));
    EXPECT_EQ(got, Exact(AmplitudeOf32(samples[i], step)))
        << "sample " << samples[i] << ", step " << step;
  }
  return made;
}

TEST(ExponentialBatches, AmplitudeTextsAreExactForEveryKindOfSampleAndStep) {
  if (!ExponentialBatchesAvailable()) GTEST_SKIP() << "no wide registers here";
  std::mt19937_64 random(9);
  std::vector<std::int32_t> samples = {0,
                                       1,
                                       -1,
                                       2,
                                       -2,
                                       3,
                                       7,
                                       10,
                                       100,
                                       1000,
                                       99999,
                                       1000000,
                                       9999999,
                                       10000000,
                                       std::numeric_limits<std::int32_t>::max(),
                                       std::numeric_limits<std::int32_t>::min(),
                                       16777217,
                                       -16777217};
  while (samples.size() < 256) samples.push_back(static_cast<std::int32_t>(random()));
  const double steps[] = {4.65e-9,
                          1.0,
                          0.5,
                          0.25,
                          1e-3,
                          3.0517578125e-5,
                          0.04,
                          -0.01,
                          1e-20,
                          1e20,
                          1e-40,
                          1e-45,
                          1e30,
                          1e-30,
                          0.0,
                          -0.0,
                          std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
  for (double step : steps) {
    SCOPED_TRACE("step " + std::to_string(step));
    const int made = CheckAmplitudes(samples, step);
    // Ordinary steps leave only zero and rare boundary cases to the full path.
    if (std::isfinite(step) && std::fabs(step) >= 1e-20 && std::fabs(step) <= 1.0) {
      EXPECT_GE(made, 200);
    }
  }
  // A short batch: the last group of eight is partly empty.
  CheckAmplitudes(std::vector<std::int32_t>(samples.begin(), samples.begin() + 13), 4.65e-9);
}

TEST(ExponentialBatches, AmplitudesNextToRoundingBoundariesAreLeftOrMadeExactly) {
  if (!ExponentialBatchesAvailable()) GTEST_SKIP() << "no wide registers here";
  // Samples around k x 10^7 + 5 with a step of 10^-7 x 2^-n: amplitudes that
  // print at or next to a tie in the seventh digit, and floats that round
  // there.
  std::vector<std::int32_t> samples;
  for (std::int32_t base : {15, 25, 1000005, 1234565, 9999995, 4999995}) {
    for (std::int32_t d = -3; d <= 3; ++d) samples.push_back(base * 8 + d);
  }
  for (double step : {0.125, 0.125e-7, 1e-7, 0.1, 0.3, 1.0 / 3.0}) CheckAmplitudes(samples, step);
}

}  // namespace
}  // namespace korvane
