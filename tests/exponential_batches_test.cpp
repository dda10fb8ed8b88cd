// Texts made a batch at a time, by each backend (the wide one and its plain
// twin): every time and amplitude text a batch hands out is the exact
// formatter's, including values next to rounding boundaries, across
// decades, at the ends of the quick range and in a batch's short last
// group; and a value the batch cannot decide is left to the full path
// rather than guessed.
#include "conversion/number_text/exponential_batches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "conversion/input/derived_quantities.h"
#include "conversion/number_text/number_format.h"
#include "conversion/number_text/number_format_detail.h"
#include "conversion/table/time_column.h"
#include "tests/fast_path_backends.h"

namespace korvane {
namespace {

using ExponentialBatchesTest =
    testing::FastPathBackendTest<ExponentialBatches, PlainExponentialBatches,
                                 WideExponentialBatches, WideExponentialBatchesRunHere>;

std::string Exact(double value) {
  char text[kMaxExponentialLength];
  return std::string(text, FormatExponentialExact(value, text));
}

// The batch's times of rows first..first+count-1 against the exact
// formatter, made both ways (the digits must not depend on whether the
// runs were said to be long); returns how many the batch made itself.
int CheckTimes(const ExponentialBatches& batches, double step, std::int64_t first, int count) {
  const DecadeTimeTexts decade(step, first);
  if (!decade.usable()) return 0;
  std::vector<std::uint64_t> digits(static_cast<std::size_t>(count));
  std::vector<std::uint64_t> inRuns(static_cast<std::size_t>(count));
  const int left =
      batches.timeDigitBatch(first, count, step, decade.scale(), TimeRuns::kShort, digits.data());
  const int leftInRuns =
      batches.timeDigitBatch(first, count, step, decade.scale(), TimeRuns::kLong, inRuns.data());
  EXPECT_EQ(inRuns, digits);
  EXPECT_EQ(leftInRuns, left);
  int made = 0;
  for (int k = 0; k < count; ++k) {
    const std::int64_t row = first + k;
    char text[kMaxExponentialLength + 8];
    const std::string got(text,
                          decade.AppendDigits(digits[static_cast<std::size_t>(k)], row, text));
    EXPECT_EQ(got, Exact(static_cast<double>(row) * step)) << "row " << row << ", step " << step;
    if (digits[static_cast<std::size_t>(k)] != 0) ++made;
  }
  EXPECT_EQ(count - made, left);
  return made;
}

TEST_P(ExponentialBatchesTest, TimeTextsAreExactAcrossDecadesAndRoundingBoundaries) {
  struct Case {
    double step;
    std::int64_t first;
    int count;
    bool mostlyQuick;  // whether the batch should make nearly every text
  };
  const Case cases[] = {
      {2e-9, 1000000, 256, true},      // the largest record's first decades
      {2e-9, 4999900, 256, false},     // into the decade of 0.01
      {1e-9, 12, 256, false},          // the first plain rows, across a decade
      {-3e-7, 123456, 256, true},      // negative times
      {1.25e-7, 800000, 256, false},   // every other row ends on ...5: a tie
      {1.0 / 3.0, 1000, 256, true},    // no short decimal at all
      {0.1, 99999990, 256, false},     // 9999999.x carries into 1.000000e+007
      {1e-22, 1000000, 256, true},     // the smallest decades the batch covers
      {1e22, 1000000, 256, false},     // past the largest
      {2e-9, 1000000, 13, true},       // a short batch
      {2e-9, 1000000, 1, true},        // a single row
      {5e-324, 1000, 256, false},      // subnormal times
      {1e-10, 1000000000, 256, true},  // one text for a thousand rows
      {1e-10, 1000004990, 256, true},  // and where it changes, at a tie
      {2e-9, 60000005, 256, true},     // fifty rows a text, a tie at each change
      {3e-10, 99999990, 256, true},    // three rows a text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("step " + std::to_string(c.step) + " from row " + std::to_string(c.first));
    const int made = CheckTimes(backend(), c.step, c.first, c.count);
    if (c.mostlyQuick) {
      EXPECT_GE(made, c.count * 9 / 10);
    }
  }
}

TEST_P(ExponentialBatchesTest, TimeTextsStayExactOnRandomStepsAndRows) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> logStep(-15.0, 3.0);
  std::uniform_int_distribution<std::int64_t> row(1, std::int64_t{1} << 31);
  for (int i = 0; i < 2000; ++i) {
    const double step = std::pow(10.0, logStep(random)) * (i % 2 == 0 ? 1.0 : -1.0);
    CheckTimes(backend(), step, row(random), 64);
  }
}

// count samples through one batch against the exact formatter; returns how
// many texts the batch made itself.
int CheckAmplitudes(const ExponentialBatches& batches, const std::vector<std::int32_t>& samples,
                    double step) {
  const int count = static_cast<int>(samples.size());
  std::vector<unsigned char> bytes(samples.size() * 4);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto bits = static_cast<std::uint32_t>(samples[i]);
    for (int b = 0; b < 4; ++b) bytes[4 * i + static_cast<std::size_t>(b)] = bits >> (8 * b) & 0xFF;
  }
  std::vector<std::uint64_t> digits(samples.size()), exponents(samples.size());
  batches.amplitudeTextBatch32(bytes.data(), count, step, digits.data(), exponents.data());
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

TEST_P(ExponentialBatchesTest, AmplitudeTextsAreExactForEveryKindOfSampleAndStep) {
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
    const int made = CheckAmplitudes(backend(), samples, step);
    // Ordinary steps leave only zero and rare boundary cases to the full path.
    if (std::isfinite(step) && std::fabs(step) >= 1e-20 && std::fabs(step) <= 1.0) {
      EXPECT_GE(made, 200);
    }
  }
  // A short batch: the last group of eight is partly empty.
  CheckAmplitudes(backend(), std::vector<std::int32_t>(samples.begin(), samples.begin() + 13),
                  4.65e-9);
}

TEST_P(ExponentialBatchesTest, AmplitudesNextToRoundingBoundariesAreLeftOrMadeExactly) {
  // Samples around k x 10^7 + 5 with a step of 10^-7 x 2^-n: amplitudes that
  // print at or next to a tie in the seventh digit, and floats that round
  // there.
  std::vector<std::int32_t> samples;
  for (std::int32_t base : {15, 25, 1000005, 1234565, 9999995, 4999995}) {
    for (std::int32_t d = -3; d <= 3; ++d) samples.push_back(base * 8 + d);
  }
  for (double step : {0.125, 0.125e-7, 1e-7, 0.1, 0.3, 1.0 / 3.0})
    CheckAmplitudes(backend(), samples, step);
}

TEST_P(ExponentialBatchesTest, ExactTiesAreMadeAndRoundedAwayFromZero) {
  struct Case {
    const char* what;
    std::int32_t first, stride;  // the samples first, first + stride, ... (and their negatives)
    double step;
  };
  const Case cases[] = {
      {"floats ddddddd.5 (2^22 .. 2^23)", 8388609, 2 * 7919, 0.5},
      {"whole floats dddddddd5 (10^7 .. 2^24)", 10000005, 10 * 7919, 1.0},
      {"products of a step that end in .5", 180000001, 2 * 7919 * 25, 0.025},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::int32_t> samples;
    for (int k = 0; k < 128; ++k) {
      samples.push_back(c.first + k * c.stride);
      samples.push_back(-(c.first + k * c.stride));
    }
    // Every one is a tie the batch decides itself, the same way as the exact
    // path; a batch that still left them to it would pass the comparison.
    EXPECT_EQ(CheckAmplitudes(backend(), samples, c.step), 256);
  }
  // Next to the ties: a float just above or below one is no tie at all.
  std::vector<std::int32_t> near;
  for (std::int32_t base : {8388609, 9000001, 16777215}) {
    for (std::int32_t d = -2; d <= 2; ++d) near.push_back(base + d);
  }
  for (double step : {0.5, 0.5 + 1e-16, 0.5 - 1e-16, 0.1, 0.05, 4e-2})
    CheckAmplitudes(backend(), near, step);
  // A capture's range of a 32-bit record scaled by 0.04, at random.
  std::mt19937_64 random(11);
  std::vector<std::int32_t> wide(4096);
  for (std::int32_t& sample : wide) sample = static_cast<std::int32_t>(random());
  EXPECT_GE(CheckAmplitudes(backend(), wide, 0.04), 4000);
}

// The text AppendQuickRows should write for rows k..count-1.
std::string ScalarRows(const std::vector<std::uint64_t>& time, std::uint64_t timeExponent,
                       const std::vector<std::uint64_t>& digits,
                       const std::vector<std::uint64_t>& exponents, std::size_t from,
                       std::size_t to) {
  std::string rows;
  for (std::size_t k = from; k < to; ++k) {
    char text[2 * kMaxExponentialLength + 8];
    char* end = format_detail::AppendQuickText(time[k], timeExponent, text);
    rows += ",,," + std::string(text, end) + ",";
    end = format_detail::AppendQuickText(digits[k], exponents[k], text);
    rows += std::string(text, end) + ",\n";
  }
  return rows;
}

TEST_P(ExponentialBatchesTest, QuickRowsAreTheTextsJoinedAndStopBeforeAGroupWithASlowText) {
  // Texts made by the batches, amplitudes of both signs and mixed within
  // each group of eight.
  constexpr int kRows = 64;
  std::vector<std::int32_t> samples(kRows);
  std::mt19937_64 random(3);
  for (std::int32_t& sample : samples)
    sample = static_cast<std::int32_t>(random() % 200001) - 100000;
  std::vector<unsigned char> bytes(samples.size() * 4);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  const double step = 2e-9;
  const DecadeTimeTexts decade(step, 5000000);
  std::vector<std::uint64_t> time(kRows), digits(kRows), exponents(kRows);
  backend().timeDigitBatch(5000000, kRows, step, decade.scale(), TimeRuns::kShort, time.data());
  backend().amplitudeTextBatch32(bytes.data(), kRows, 1e-3, digits.data(), exponents.data());
  for (int k = 0; k < kRows; ++k) {
    ASSERT_NE(time[static_cast<std::size_t>(k)], 0u);
    ASSERT_NE(digits[static_cast<std::size_t>(k)], 0u);
  }
  struct Case {
    int count;
    int slowTime;       // a row whose time is left to the full path, or -1
    int slowAmplitude;  // the same for its amplitude
    int written;
  };
  const Case cases[] = {
      {64, -1, -1, 64},  // every group
      {61, -1, -1, 56},  // not the five rows past the last full group
      {7, -1, -1, 0},    // not even one group
      {64, 21, -1, 16},  // stops at the group of row 21
      {64, -1, 0, 0},    // at the first row
      {64, -1, 63, 56},  // at the last one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("count " + std::to_string(c.count) + ", slow time " + std::to_string(c.slowTime) +
                 ", slow amplitude " + std::to_string(c.slowAmplitude));
    std::vector<std::uint64_t> t = time, d = digits;
    if (c.slowTime >= 0) t[static_cast<std::size_t>(c.slowTime)] = 0;
    if (c.slowAmplitude >= 0) d[static_cast<std::size_t>(c.slowAmplitude)] = 0;
    std::vector<char> buffer(kRows * 34 + 64, 'x');
    char* out = buffer.data();
    const int written = backend().appendQuickRows(t.data(), decade.exponentWord(), d.data(),
                                                  exponents.data(), c.count, &out);
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(std::string(buffer.data(), out), ScalarRows(t, decade.exponentWord(), d, exponents, 0,
                                                          static_cast<std::size_t>(c.written)));
    // At most one byte is written past the rows.
    EXPECT_EQ(buffer[static_cast<std::size_t>(out - buffer.data()) + 1], 'x');
  }
}

TEST(ExponentialBatches, SplitQuickTextTakesBackOnlyTextsThatAreWrittenTheSame) {
  for (const char* text : {"1.234567e-002", "-9.999999e+299", "0.000000e+000", "1.#QNAN0e+000"}) {
    std::uint64_t digits = 0, exponent = 0;
    ASSERT_TRUE(format_detail::SplitQuickText(text, std::strlen(text), &digits, &exponent)) << text;
    char again[kMaxExponentialLength + 8];
    EXPECT_EQ(std::string(again, format_detail::AppendQuickText(digits, exponent, again)), text);
  }
  for (const char* text : {"-1.#INF00e+00", "1.234567e-0020", "1.234567e-02", "-"}) {
    std::uint64_t digits = 0, exponent = 0;
    EXPECT_FALSE(format_detail::SplitQuickText(text, std::strlen(text), &digits, &exponent))
        << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ExponentialBatchesTest,
                         ::testing::ValuesIn(ExponentialBatchesTest::Backends()),
                         ExponentialBatchesTest::BackendName);

}  // namespace
}  // namespace korvane
