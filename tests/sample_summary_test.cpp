// The bucket arithmetic of summaries, and the plain CSV table: its header
// for each quantity, and values that read back bit for bit.
#include "conversion/table/sample_summary.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/output/plain_csv_writer.h"
#include "conversion/number_text/sample_time_text.h"
#include "tests/test_support.h"
#include "tools/wave_file_builder.h"

namespace korvane {
namespace {

using testing::ReadWholeFile;
using testing::ScratchDir;

// A record over the builder's bytes, which must outlive it.
WaveRecord RecordOf(const WaveFileBuilder& wave) {
  return testing::RecordOfFileBytes(wave.bytes());
}

// The expected figures come from rounding up twice: count / maxRows gives the samples per bucket,
// at least 1, and count / samplesPerBucket gives the buckets. For 134217728 samples in 1048575
// rows the first quotient is just over 128, hence 129; 1040447 full buckets then hold 134217663
// samples, and one more bucket takes the remaining 65.
TEST(SampleSummary, BucketsAreEqualAndTheLastTakesTheRest) {
  struct Case {
    std::int64_t count, maxRows, perBucket, buckets;
  };
  const Case cases[] = {
      {0, 10, 1, 0},
      {1, 1, 1, 1},
      {10, 10, 1, 10},  // fits: one row per sample
      {11, 10, 2, 6},   // 2 x 5 + 1
      {20, 10, 2, 10},
      {21, 10, 3, 7},
      {1000, 3, 334, 3},                   // 334 + 334 + 332
      {134217728, 1048575, 129, 1040448},  // the largest 16-bit input in a sheet
      {67108864, 1048575, 65, 1032445},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " samples in " + std::to_string(c.maxRows));
    const BucketPlan plan = PlanBuckets(c.count, c.maxRows);
    EXPECT_EQ(plan.samplesPerBucket, c.perBucket);
    EXPECT_EQ(plan.bucketCount, c.buckets);
    EXPECT_LE(plan.bucketCount, c.maxRows);
    // An empty record has no last bucket, so the formula below would subtract minus one bucket.
    if (c.count > 0) {
      // What the full buckets leave over. It must be between 1 and a whole bucket: 0 would mean a
      // bucket too many, more than samplesPerBucket a bucket too few. For 21 samples in buckets of
      // 3 it is 21 - 6 * 3 = 3.
      const std::int64_t last = c.count - (plan.bucketCount - 1) * plan.samplesPerBucket;
      EXPECT_GE(last, 1);
      EXPECT_LE(last, plan.samplesPerBucket);
    }
  }
}

// The seven samples fall into {3, -7, 5}, {1, 32767, -32768} and {2}. The extremes sit at
// different positions in the two full buckets, and the second holds both ends of the 16-bit range.
TEST(SampleSummary, BucketsKeepTheirPeaksAndTheShortLastOne) {
  WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
  for (const int sample : {3, -7, 5, 1, 32767, -32768, 2})
    wave.add16(static_cast<std::int16_t>(sample));
  // Taken after the last add16, so that the plan below sees all seven samples.
  const WaveRecord record = RecordOf(wave);
  const BucketPlan plan = PlanBuckets(record.samples.count, 3);  // 3, 3, 1
  ASSERT_EQ(plan.samplesPerBucket, 3);
  ASSERT_EQ(plan.bucketCount, 3);
  const BucketSummary first = SummariseBucket(record, plan, 0);
  EXPECT_EQ(first.firstTime, 0.0);
  EXPECT_EQ(first.minimum, SampleAmplitude(record, 1));
  EXPECT_EQ(first.maximum, SampleAmplitude(record, 2));
  // The cast makes the whole sum double, since the additions run from left to right. The mean may
  // differ by a few units in the last place, while the minimum and maximum must match exactly.
  EXPECT_DOUBLE_EQ(first.mean, (static_cast<double>(SampleAmplitude(record, 0)) +
                                SampleAmplitude(record, 1) + SampleAmplitude(record, 2)) /
                                   3);
  const BucketSummary second = SummariseBucket(record, plan, 1);
  // A bucket carries the time of its first sample, here sample 1 * 3, not of its middle or of its
  // peak.
  EXPECT_EQ(second.firstTime, 3 * record.quantities.timeStep);
  EXPECT_EQ(second.maximum, SampleAmplitude(record, 4));
  EXPECT_EQ(second.minimum, SampleAmplitude(record, 5));
  const BucketSummary last = SummariseBucket(record, plan, 2);
  EXPECT_EQ(last.firstTime, 6 * record.quantities.timeStep);
  // With a single sample, the minimum, maximum and mean all coincide; dividing by the full bucket
  // size of 3 would show up here.
  EXPECT_EQ(last.minimum, last.maximum);
  EXPECT_EQ(last.mean, last.minimum);
}

// An infinite amplitude step makes 0 a NaN and the other samples
// infinities; a NaN step makes every sample NaN. Whichever sample comes
// first, the minimum and maximum leave NaN out unless nothing else is left,
// and the mean follows double arithmetic.
TEST(SampleSummary, NonFiniteAmplitudesGiveTheSameSummaryInAnyOrder) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double step;
    std::vector<int> samples;
    double minimum, maximum, mean;
  };
  // The first three cases hold the same samples with the 0 first, in the middle and last. In {0,
  // 5, 7} the NaN is left out of the extremes, so both are inf, yet it still enters the sum and
  // makes the mean NaN. In {5, -7} no sample is NaN, but infinities of opposite sign add up to
  // NaN.
  const Case cases[] = {
      {inf, {0, 5, -3}, -inf, inf, nan},   {inf, {5, 0, -3}, -inf, inf, nan},
      {inf, {-3, 5, 0}, -inf, inf, nan},   {inf, {0, 5, 7}, inf, inf, nan},
      {inf, {5, 7}, inf, inf, inf},        {-inf, {5, -7}, -inf, inf, nan},
      {-inf, {5, 7, 2}, -inf, -inf, -inf}, {inf, {0, 0}, nan, nan, nan},
      {nan, {1, -1, 0}, nan, nan, nan},
  };
  // NaN compares unequal even to itself, so an expected NaN needs its own check; infinities
  // compare by sign with ==.
  const auto same = [](double expected, double actual) {
    return std::isnan(expected) ? std::isnan(actual) : expected == actual;
  };
  for (const Case& c : cases) {
    std::string what = "step " + std::to_string(c.step) + ", samples";
    WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
    for (const int sample : c.samples) {
      wave.add16(static_cast<std::int16_t>(sample));
      what += " " + std::to_string(sample);
    }
    SCOPED_TRACE(what);
    WaveRecord record = RecordOf(wave);
    // The step is replaced in the record alone; the builder's bytes keep the worked example's
    // step.
    record.quantities.amplitudeStep = c.step;
    // One row at most puts all the samples into bucket 0.
    const BucketPlan plan = PlanBuckets(record.samples.count, 1);
    const BucketSummary summary = SummariseBucket(record, plan, 0);
    EXPECT_TRUE(same(c.minimum, summary.minimum)) << summary.minimum;
    EXPECT_TRUE(same(c.maximum, summary.maximum)) << summary.maximum;
    EXPECT_TRUE(same(c.mean, summary.mean)) << summary.mean;
  }
}

// The plain table of wave, as its lines.
std::vector<std::string> PlainLines(const WaveFileBuilder& wave, std::int64_t maxRows) {
  ScratchDir dir;
  const ConversionResult result =
      WritePlainCsvRecord(RecordOf(wave), dir.file("out.csv").c_str(), maxRows, {});
  // An ASSERT would not compile here, because it returns without a value and this function returns
  // the lines.
  EXPECT_TRUE(result.ok());
  std::istringstream text(ReadWholeFile(dir.file("out.csv")));
  std::vector<std::string> lines;
  // getline drops the line feed, and one at the end of the file adds no empty line, so the size is
  // the header plus the rows.
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

template <typename T>
T Parsed(const std::string& text) {
  T value{};
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text left over after the number, such as a second comma or a carriage return, fails here.
  EXPECT_EQ(parsed.ptr, text.data() + text.size()) << text;
  return value;
}

TEST(PlainCsv, ValuesReadBackBitForBitFor16And32BitSamples) {
  for (const int bits : {16, 32}) {
    SCOPED_TRACE(std::to_string(bits) + "-bit samples");
    WaveFileBuilder wave = WaveFileBuilder::WorkedExample().sampleBits(bits);
    // Steps that print long: a time step of 1/3 us, an amplitude step of 0.1/3.
    wave.sampleRate(3e6).verticalScale(0.1 / 3);
    const std::vector<std::int32_t> samples = {0, 1, -1, 12345, -32768, 32767, 7, 2147483647};
    for (const std::int32_t s : samples) {
      if (bits == 16) {
        // The cast keeps the low 16 bits, so 2147483647 is stored as -1. The expected values are
        // read from the record, not from the list, so this does no harm.
        wave.add16(static_cast<std::int16_t>(s));
      } else {
        wave.add32(s);
      }
    }
    const WaveRecord record = RecordOf(wave);
    // A limit of 0 gives a row for each sample, as the size check below requires.
    const std::vector<std::string> lines = PlainLines(wave, 0);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(record.samples.count) + 1);
    EXPECT_EQ(lines[0], "time_s,voltage_V");
    for (std::int64_t i = 0; i < record.samples.count; ++i) {
      const std::string& line = lines[static_cast<std::size_t>(i) + 1];
      const std::size_t comma = line.find(',');
      ASSERT_NE(comma, std::string::npos) << line;
      const double time = Parsed<double>(line.substr(0, comma));
      // Parsed straight to float: going through double could round twice and miss the last bit.
      const float amplitude = Parsed<float>(line.substr(comma + 1));
      const double expectedTime = SampleTime(record, i);
      // Comparing bytes is stricter than ==, which takes 0.0 and -0.0 as equal.
      EXPECT_EQ(std::memcmp(&time, &expectedTime, 8), 0) << line;
      const float expected = SampleAmplitude(record, i);
      EXPECT_EQ(std::memcmp(&amplitude, &expected, 4), 0) << line;
    }
  }
}

TEST(PlainCsv, HeaderNamesTheQuantityAndSummaryColumns) {
  WaveFileBuilder current = WaveFileBuilder::WorkedExample().quantityKind(2);
  for (int i = 0; i < 10; ++i) current.add16(static_cast<std::int16_t>(i));
  EXPECT_EQ(PlainLines(current, 0)[0], "time_s,current_A");
  EXPECT_EQ(PlainLines(current, 10).size(), 11u);                   // fits: not summarised
  const std::vector<std::string> summary = PlainLines(current, 4);  // 3 + 3 + 3 + 1
  ASSERT_EQ(summary.size(), 5u);
  EXPECT_EQ(summary[0], "time_s,current_A_min,current_A_max,current_A_mean");
  const WaveRecord record = RecordOf(current);
  const float s3 = SampleAmplitude(record, 3);
  const float s5 = SampleAmplitude(record, 5);
  // Bucket 1 holds samples 3, 4 and 5. The text is compared below, so this sum must round just as
  // the writer's does: in double, in sample order, then divided once.
  const double mean = (static_cast<double>(s3) + SampleAmplitude(record, 4) + s5) / 3;
  char expected[128];
  // to_chars writes the shortest text that reads back to the same value of its argument's type.
  // The peaks must therefore stay float and the time and mean double; a float widened first could
  // print many more digits.
  char* end = std::to_chars(expected, expected + 128, SampleTime(record, 3)).ptr;
  *end++ = ',';
  end = std::to_chars(end, expected + 128, s3).ptr;
  *end++ = ',';
  end = std::to_chars(end, expected + 128, s5).ptr;
  *end++ = ',';
  end = std::to_chars(end, expected + 128, mean).ptr;
  EXPECT_EQ(summary[2], std::string(expected, end));
}

TEST(SampleTimeText, IsWhatToCharsWritesForEveryKindOfStep) {
  // Steps of common sample rates, steps whose text is long (the slow path),
  // and times past one second and past 10^15 digits' reach.
  const double steps[] = {2e-9,      1e-9,   4e-10,          8e-10,   2.5e-10, 1e-6,
                          5e-7,      4e-8,   1e-3,           0.02,    1.0,     3e2,
                          1.0 / 3e6, 1.7e-9, 123456.789e-12, 7.45e-7, 1e-22,   0.0};
  std::vector<std::int64_t> rows;
  for (std::int64_t i = 0; i < 200000; ++i) rows.push_back(i);
  for (std::int64_t i = 134217728 - 100000; i < 134217728; ++i) rows.push_back(i);
  // Rows 1, 4, 13, 40 and so on, roughly tripling. The last one kept is 2026277576509488133; the
  // next, 6078832729528464400, ends the loop and still fits 64 bits. A higher bound could let the
  // multiplication overflow.
  for (std::int64_t i = 1; i < (std::int64_t{1} << 62); i = i * 3 + 1) rows.push_back(i);
  for (const double step : steps) {
    SCOPED_TRACE("step " + std::to_string(step));
    const SampleTimeText times(step);
    int wrong = 0;
    for (const std::int64_t i : rows) {
      char fast[SampleTimeText::kMaxLength];
      char reference[64];
      const std::string got(fast, times.Append(i, fast));
      // The reference is one product of the row and the step, not a running sum, so rounding
      // errors do not build up from row to row.
      const std::string want(
          reference, std::to_chars(reference, reference + 64, static_cast<double>(i) * step).ptr);
      // The count rises on a mismatch alone, and just the first three for each step are reported,
      // so a broken step does not flood the log with hundreds of thousands of rows.
      if (got != want && ++wrong <= 3)
        ADD_FAILURE() << "row " << i << ": " << got << " != " << want;
    }
  }
}

}  // namespace
}  // namespace korvane
