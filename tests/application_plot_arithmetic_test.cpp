// The arithmetic behind --plot: round axis ticks, SI prefixes and tick labels,
// and the min/max decimation that keeps every peak.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "application/axis_ticks.h"
#include "application/min_max_decimation.h"

namespace korvane::application {
namespace {

// ----------------------------------------------------------------- ticks --

TEST(AxisTicks, StepsAreOneTwoOrFiveTimesAPowerOfTenAndCoverTheRange) {
  // The target is a wish, not a limit: 0 to 2.5e-3 with a target of 10 asks for 2.5e-4, gets the
  // round step 2e-4 and so 13 ticks, the last at 2.4e-3. Going the other way, 0 to 80 asks for 8,
  // gets 10 and has 9 ticks. Ticks are multiples of the step inside the range, so the first and
  // last need not be its ends.
  const struct {
    double low, high;
    int target;
    double step, first, last;
    std::size_t count;
  } cases[] = {
      {0, 1, 10, 0.1, 0, 1, 11},
      {0, 1e-3, 10, 1e-4, 0, 1e-3, 11},
      {-3, 7, 10, 1, -3, 7, 11},
      {0, 2.5e-3, 10, 2e-4, 0, 2.4e-3, 13},
      {0, 47, 10, 5, 0, 45, 10},
      {0, 80, 10, 10, 0, 80, 9},
      {0.13, 0.87, 8, 0.1, 0.2, 0.8, 7},
      {-1e-6, 1e-6, 10, 2e-7, -1e-6, 1e-6, 11},
      {1.5, 9, 1, 10, 0, 0, 0},  // no multiple of the step inside
      {1, 2, 0, 1, 1, 2, 2},     // a target below one counts as one
      // Ends that are multiples only up to rounding still get their tick.
      {0.3, 0.9, 6, 0.1, 0.3, 0.9, 7},
      {-0.9, -0.3, 6, 0.1, -0.9, -0.3, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + " to " + std::to_string(c.high));
    const Ticks ticks = RoundTicks(c.low, c.high, c.target);
    EXPECT_DOUBLE_EQ(ticks.step, c.step);
    ASSERT_EQ(ticks.values.size(), c.count);
    // With no ticks, front() and back() would be undefined, so only the step and the count are
    // checked.
    if (c.count == 0) continue;
    // Tick values carry rounding from the arithmetic, so they are compared within a billionth of
    // the step rather than exactly.
    EXPECT_NEAR(ticks.values.front(), c.first, c.step * 1e-9);
    EXPECT_NEAR(ticks.values.back(), c.last, c.step * 1e-9);
    for (std::size_t i = 1; i < ticks.values.size(); ++i) {
      EXPECT_NEAR(ticks.values[i] - ticks.values[i - 1], c.step, c.step * 1e-9);
    }
  }
}

TEST(AxisTicks, ARangeTooNarrowForItsMagnitudeStillEnds) {
  // The step is below the spacing of doubles near 1e20.
  const Ticks ticks = RoundTicks(1e20, 1e20 + 1e5, 10);
  // Doubles near 1e20 lie 16384 apart and the wanted step is about 1e4, so evenly spaced values
  // cannot be expected. Only the number of ticks is bounded, which catches a loop that runs away.
  EXPECT_LE(ticks.values.size(), 50u);
}

// The prefix follows the magnitude, so -2e6 gives "M". Values beyond the table's ends keep the
// last prefix: 1e-15 stays in "p" and 5e12 in "G". Zero, NaN and infinity get no prefix and a
// factor of 1. A value a hair under a limit counts as having reached it: 1 - 1e-12 is shown as 1,
// not as 1000 m.
TEST(AxisTicks, PrefixGivesOneToThreeDigitsBeforeThePoint) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    double largest;
    std::string symbol;
    double factor;
  } cases[] = {
      {1e-15, "p", 1e-12},
      {1e-12, "p", 1e-12},
      {3.3e-9, "n", 1e-9},
      {999e-9, "n", 1e-9},
      {1e-6, "\xC2\xB5", 1e-6},
      {2.5e-3, "m", 1e-3},
      {0.5, "m", 1e-3},
      {1 - 1e-12, "", 1},
      {1, "", 1},
      {-7.5, "", 1},
      {999, "", 1},
      {1e3, "k", 1e3},
      {-2e6, "M", 1e6},
      {5e12, "G", 1e9},
      {0, "", 1},
      {nan, "", 1},
      {infinity, "", 1},
  };
  for (const auto& c : cases) {
    const SiPrefix prefix = PrefixFor(c.largest);
    EXPECT_EQ(prefix.symbol, c.symbol) << c.largest;
    // Compared exactly: the factor must be the very double of the literal, not a product of
    // smaller powers that rounds differently.
    EXPECT_EQ(prefix.factor, c.factor) << c.largest;
  }
}

// The decimals come from the step after scaling, not from the value: a step of 0.0005 in milli is
// 0.5, which needs one decimal, so 0.0025 becomes "2.5". A step of 0.05 without a prefix needs
// two.
TEST(AxisTicks, LabelsShowTheDecimalsTheStepNeeds) {
  const SiPrefix none{"", 1};
  const SiPrefix milli{"m", 1e-3};
  const SiPrefix micro{"\xC2\xB5", 1e-6};
  const SiPrefix kilo{"k", 1e3};
  const SiPrefix giga{"G", 1e9};
  const struct {
    double value, step;
    SiPrefix prefix;
    const char* label;
  } cases[] = {
      {0.0025, 0.0005, milli, "2.5"},
      {3 * 1e-4, 1e-4, milli, "0.3"},  // 0.30000000000000004 mV
      {-0.002, 0.001, milli, "-2"},
      {1.5e-6, 5e-7, micro, "1.5"},
      {5, 5, none, "5"},
      {20000, 20000, kilo, "20"},
      {0.75, 0.05, none, "0.75"},
      // Zero reached by adding up steps is "0", never "-0".
      {-1e-18, 0.1, none, "0.0"},
      {-0.0, 1, none, "0"},
      // Only nonsense headers give these: short labels all the same.
      {3e-300, 1e-300, none, "3e-300"},
      {1e19, 1e18, giga, "1e+10"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TickLabel(c.value, c.step, c.prefix), c.label) << c.value << " step " << c.step;
  }
}

// ------------------------------------------------------------ decimation --

std::vector<unsigned char> LittleEndian(const std::vector<std::int32_t>& values, int width) {
  std::vector<unsigned char> bytes;
  for (const std::int32_t value : values) {
    // Shifting the unsigned pattern gives the two's complement bytes without relying on how a
    // negative number shifts right.
    const auto bits = static_cast<std::uint32_t>(value);
    // Low byte first, and only width bytes: -3 at width 2 gives FD FF. A value that does not fit
    // the width would lose its high bytes, so 16-bit cases must stay between -32768 and 32767.
    for (int k = 0; k < width; ++k) bytes.push_back(static_cast<unsigned char>(bits >> (8 * k)));
  }
  return bytes;
}

using Points = std::vector<std::pair<std::int64_t, std::int32_t>>;

Points Decimated(const std::vector<std::int32_t>& values, int width, int columns) {
  const std::vector<unsigned char> bytes = LittleEndian(values, width);
  Points points;
  // The length passed is in samples, not bytes. The local byte vector must outlive this call,
  // which reads through the raw pointer.
  for (const SamplePoint& point :
       DecimateMinMax(bytes.data(), static_cast<std::int64_t>(values.size()), width, columns)) {
    points.emplace_back(point.index, point.raw);
  }
  return points;
}

// A column yields its low and its high in the order they occur, or a single point when they are
// the same sample. In the ten-sample case the last column holds 0, 7, -3, 2, so the high at index
// 7 comes before the low at index 8.
TEST(MinMaxDecimation, KeepsTheLowestAndHighestOfEachColumnInTimeOrder) {
  const std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
  const std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
  const struct {
    const char* what;
    int width;
    std::vector<std::int32_t> samples;
    int columns;
    Points expected;
  } cases[] = {
      {"up to two per column: every sample, signs decoded",
       2,
       {-32768, 32767, -1, 1},
       2,
       {{0, -32768}, {1, 32767}, {2, -1}, {3, 1}}},
      {"32-bit samples", 4, {kMin32, kMax32, -2}, 2, {{0, kMin32}, {1, kMax32}, {2, -2}}},
      // Columns [0,3) [3,6) [6,10): the low comes first in the first, the
      // high in the last; a flat column gives one point.
      {"ten samples into three columns",
       2,
       {5, 1, 9, 4, 4, 4, 0, 7, -3, 2},
       3,
       {{1, 1}, {2, 9}, {3, 4}, {7, 7}, {8, -3}}},
      {"ties keep the first", 4, {2, 2, 2, 5, -1, -1}, 2, {{0, 2}, {3, 5}, {4, -1}}},
      {"one column", 2, {3, -4, 8, 0, 1}, 1, {{1, -4}, {2, 8}}},
      {"no samples", 2, {}, 5, {}},
      {"no columns", 2, {1, 2, 3}, 0, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decimated(c.samples, c.width, c.columns), c.expected) << c.what;
  }
}

TEST(MinMaxDecimation, ASingleSpikeInAMillionSamplesIsKept) {
  std::vector<std::int32_t> samples(1000000, 0);
  // With about 934 samples to a column, this spike falls in column 132, which starts at index
  // 123364. The zero there is the column's other extreme, so the column gives two points.
  samples[123457] = -30000;
  samples[777777] = 32000;
  const int columns = 1070;
  const Points points = Decimated(samples, 2, columns);
  // One point per flat column, two in each column with a spike.
  ASSERT_EQ(points.size(), static_cast<std::size_t>(columns + 2));
  EXPECT_NE(std::find(points.begin(), points.end(), std::make_pair(std::int64_t{123457}, -30000)),
            points.end());
  EXPECT_NE(std::find(points.begin(), points.end(), std::make_pair(std::int64_t{777777}, 32000)),
            points.end());
  // Strictly rising indices rule out a sample given twice as well as points out of time order.
  for (std::size_t i = 1; i < points.size(); ++i) {
    EXPECT_LT(points[i - 1].first, points[i].first);
  }
  // Each flat column is drawn from its first sample: count x column / columns.
  EXPECT_EQ(points[1].first, std::int64_t{1000000} * 1 / columns);
  // The last column starts at 1000000 x 1069 / 1070, rounded down to 999065.
  EXPECT_EQ(points.back().first, std::int64_t{1000000} * (columns - 1) / columns);
}

}  // namespace
}  // namespace korvane::application
