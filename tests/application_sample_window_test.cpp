// The bounds of a window as users type them, and where a window lies in a
// record: Python's slice rules for indices, the first sample at or after a
// time for times.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "application/sample_window.h"

namespace korvane::application {
namespace {

using Kind = SampleBound::Kind;

// The unit decides the kind: bare digits with an optional sign are an index, while digits with s,
// ms, us or ns are a time, which may have a fraction or an exponent.
TEST(SampleBounds, IndicesAndTimesWithTheirUnitsAreRead) {
  const struct {
    const char* text;
    Kind kind;
    std::int64_t index;
    double seconds;
  } cases[] = {
      {"0", Kind::kIndex, 0, 0},
      {"100", Kind::kIndex, 100, 0},
      {"+7", Kind::kIndex, 7, 0},
      {"-500", Kind::kIndex, -500, 0},
      {"9223372036854775807", Kind::kIndex, std::numeric_limits<std::int64_t>::max(), 0},
      {"2s", Kind::kSeconds, 0, 2.0},
      // The nearest double to the decimal the text names, as strtod of
      // "1.5e-3" gives it (not 1.5 x 0.001, which differs in the last bit
      // for some texts).
      {"1.5ms", Kind::kSeconds, 0, 1.5e-3},
      {"0.3ms", Kind::kSeconds, 0, 0.3e-3},
      {"250us", Kind::kSeconds, 0, 250e-6},
      {"7ns", Kind::kSeconds, 0, 7e-9},
      {".5s", Kind::kSeconds, 0, 0.5},
      {"3.s", Kind::kSeconds, 0, 3.0},
      {"2e-3s", Kind::kSeconds, 0, 2e-3},
      {"1.25E2us", Kind::kSeconds, 0, 125e-6},
      {"0ns", Kind::kSeconds, 0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SampleBound bound;
    ASSERT_TRUE(ParseSampleBound(c.text, &bound));
    EXPECT_EQ(bound.kind, c.kind);
    // Only the field that belongs to the kind is compared.
    if (c.kind == Kind::kIndex) {
      EXPECT_EQ(bound.index, c.index);
    } else {
      // Exact equality is meant: "1.5ms" must give the same double as the literal 1.5e-3, or a
      // time could land on the neighbouring sample.
      EXPECT_EQ(bound.seconds, c.seconds);
    }
  }
}

// Several of these are near misses: a fraction or an exponent without a unit, a sign before a
// time, a space before the unit, a unit in capitals. Numbers that do not fit are refused rather
// than clamped, both one past either end of a 64-bit index and a time too large for a double.
TEST(SampleBounds, AnythingElseIsRefusedAndLeavesTheBound) {
  for (const char* text : {"",
                           "-",
                           "+",
                           "abc",
                           "1.5",
                           "1e3",
                           "12 ms",
                           " 12",
                           "12 ",
                           "ms",
                           ".ms",
                           "1.5.2ms",
                           "-1ms",
                           "+1ms",
                           "1min",
                           "1h",
                           "1Ms",
                           "1MS",
                           "1µs",
                           "1e400s",
                           "1e99999999s",
                           "0x10",
                           "9223372036854775808",
                           "-9223372036854775809",
                           "1,5ms",
                           "inf s",
                           "infs",
                           "nans"}) {
    SCOPED_TRACE(text);
    // The bound starts with a recognisable value, so a parser that wrote to it before finding the
    // error would be caught.
    SampleBound bound{Kind::kIndex, 42, 0};
    EXPECT_FALSE(ParseSampleBound(text, &bound));
    EXPECT_EQ(bound.kind, Kind::kIndex);
    EXPECT_EQ(bound.index, 42);
  }
}

// The aggregates follow the order kind, index, seconds; the field the kind does not use is zero.
SampleBound Index(std::int64_t index) { return SampleBound{Kind::kIndex, index, 0}; }
SampleBound Seconds(double seconds) { return SampleBound{Kind::kSeconds, 0, seconds}; }
// A default bound leaves its side open: as a start it means the first sample, as a stop the end of
// the record.
const SampleBound kUnset;

TEST(SampleWindows, LieInTheRecordAsAPythonSliceWouldCutIt) {
  // 2000 samples 1 us apart, as the demo capture.
  const std::int64_t count = 2000;
  // At this step a time in microseconds reads as a sample index, which makes the table easy to
  // check by hand.
  const double step = 1e-6;
  // Negative indices count from the end, so -300 becomes 1700, and bounds past either end are
  // clamped to 0 or 2000. A start clamped to 2000 or a stop clamped to 0 is kOutside; a stop at or
  // before the start within the record is kEmpty. Times round up to a sample: 10.5 us and 12.5 us
  // give 11 and 13, hence two samples, whereas 10.2 us and 10.8 us both give 11 and leave none.
  const struct {
    const char* what;
    SampleBound start, stop;
    WindowProblem problem;
    std::int64_t first, samples;
  } cases[] = {
      {"both unset", kUnset, kUnset, WindowProblem::kNone, 0, 2000},
      {"indices", Index(100), Index(400), WindowProblem::kNone, 100, 300},
      {"start only", Index(1990), kUnset, WindowProblem::kNone, 1990, 10},
      {"stop only", kUnset, Index(5), WindowProblem::kNone, 0, 5},
      {"negative start", Index(-300), kUnset, WindowProblem::kNone, 1700, 300},
      {"negative stop", Index(10), Index(-1), WindowProblem::kNone, 10, 1989},
      {"last sample", Index(-1), kUnset, WindowProblem::kNone, 1999, 1},
      {"stop past the end", Index(1500), Index(999999), WindowProblem::kNone, 1500, 500},
      {"start before the start", Index(-999999), Index(3), WindowProblem::kNone, 0, 3},
      {"one sample", Index(7), Index(8), WindowProblem::kNone, 7, 1},
      // The first sample at or after each time; the stop's is left out.
      {"times", Seconds(1.5e-3), Seconds(2e-3), WindowProblem::kNone, 1500, 500},
      {"a time between samples", Seconds(10.5e-6), Seconds(12.5e-6), WindowProblem::kNone, 11, 2},
      {"a time and an index", Seconds(1e-3), Index(-1), WindowProblem::kNone, 1000, 999},
      {"a time past the end", Index(-2), Seconds(5.0), WindowProblem::kNone, 1998, 2},
      {"time zero", Seconds(0), Seconds(1e-9), WindowProblem::kNone, 0, 1},
      {"start at the end", Index(2000), kUnset, WindowProblem::kOutside, 2000, 0},
      {"start past the end", Index(5000), Index(6000), WindowProblem::kOutside, 2000, 0},
      {"start after the last time", Seconds(1.9995e-3), kUnset, WindowProblem::kOutside, 2000, 0},
      {"stop at the start", kUnset, Index(0), WindowProblem::kOutside, 0, 0},
      {"stop before the start", kUnset, Index(-5000), WindowProblem::kOutside, 0, 0},
      {"stop before start", Index(300), Index(200), WindowProblem::kEmpty, 300, 0},
      {"stop at start", Index(-10), Index(1990), WindowProblem::kEmpty, 1990, 0},
      {"times between two samples", Seconds(10.2e-6), Seconds(10.8e-6), WindowProblem::kEmpty, 11,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from -1 shows that the range is written for failed windows too, with the clamped
    // first sample and a count of 0.
    WindowRange range{-1, -1};
    EXPECT_EQ(ResolveSampleWindow(SampleWindow{c.start, c.stop}, count, step, &range), c.problem);
    EXPECT_EQ(range.first, c.first);
    EXPECT_EQ(range.count, c.samples);
  }
}

// Dividing the time by the step and rounding up would not do. With a step of 0.1, sample 3 lies at
// 0.30000000000000004, and that divided by 0.1 gives slightly more than 3, which would round up to
// sample 4.
TEST(SampleWindows, ATimeNamesTheSampleWhosePrintedTimeReachesIt) {
  // Steps whose products round: the sample a time names is the first whose
  // i x step, the double every format stores, is at or after it.
  for (const double step : {1e-6, 4e-8, 1.0 / 3.0, 2.5e-10, 0.1}) {
    SCOPED_TRACE(step);
    for (std::int64_t i : {1, 2, 3, 7, 10, 999, 123456}) {
      // The time is formed with the same multiplication as the checks below, so it equals sample
      // i's time to the last bit.
      const double time = static_cast<double>(i) * step;
      WindowRange range;
      ASSERT_EQ(ResolveSampleWindow(SampleWindow{Seconds(time), kUnset}, 1000000, step, &range),
                WindowProblem::kNone);
      EXPECT_GE(static_cast<double>(range.first) * step, time);
      // The sample before must still lie short of the time; together with the check above, this
      // makes the result the first sample that reaches it.
      EXPECT_LT(static_cast<double>(range.first - 1) * step, time);
      EXPECT_EQ(range.first, i);
    }
  }
}

// A time on either side is refused when the step is zero, negative, infinite or NaN, even time
// zero, which would need no division. Indices never consult the step: 10 to -10 in 100 samples
// runs from 10 to 90, which is 80 samples.
TEST(SampleWindows, TimesNeedAPositiveTimeStepIndicesDoNot) {
  for (const double step : {0.0, -1e-6, std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(step);
    WindowRange range;
    EXPECT_EQ(ResolveSampleWindow(SampleWindow{Seconds(0), kUnset}, 100, step, &range),
              WindowProblem::kNoTimeStep);
    EXPECT_EQ(ResolveSampleWindow(SampleWindow{kUnset, Seconds(1)}, 100, step, &range),
              WindowProblem::kNoTimeStep);
    EXPECT_EQ(ResolveSampleWindow(SampleWindow{Index(10), Index(-10)}, 100, step, &range),
              WindowProblem::kNone);
    EXPECT_EQ(range.first, 10);
    EXPECT_EQ(range.count, 80);
  }
}

TEST(SampleWindows, ARecordNarrowedToAWindowKeepsWhereItLay) {
  unsigned char samples[2 * 10] = {};
  // Samples are two bytes, low byte first, so writing the low byte alone makes the sample at index
  // i hold the value i. A sample read later therefore tells where it came from.
  for (int i = 0; i < 10; ++i) samples[2 * i] = static_cast<unsigned char>(i);
  WaveRecord record;
  record.samples = SampleView{samples, 10, 2};
  record.quantities.timeStep = 1e-6;

  // Each part works on its own copy, because ApplySampleWindow narrows the record in place.
  WaveRecord whole = record;
  EXPECT_EQ(ApplySampleWindow(SampleWindow{}, &whole), WindowProblem::kNone);
  // A window with both bounds open leaves the record unmarked, so it still counts as whole.
  EXPECT_FALSE(whole.window.set);
  EXPECT_EQ(whole.samples.count, 10);

  WaveRecord failed = record;
  EXPECT_EQ(ApplySampleWindow(SampleWindow{Index(20), kUnset}, &failed), WindowProblem::kOutside);
  // On a problem the record must stay as it was, neither marked nor cut to zero samples.
  EXPECT_FALSE(failed.window.set);
  EXPECT_EQ(failed.samples.count, 10);

  WaveRecord window = record;
  // The stop of -2 becomes 8, so samples 3 to 7 remain, five in all.
  ASSERT_EQ(ApplySampleWindow(SampleWindow{Index(3), Index(-2)}, &window), WindowProblem::kNone);
  EXPECT_TRUE(window.window.set);
  EXPECT_EQ(window.window.first, 3);
  EXPECT_EQ(window.window.wholeCount, 10);
  EXPECT_EQ(window.samples.count, 5);
  // The view itself has moved on by three samples: its position 0 now reads the value 3.
  EXPECT_EQ(Sample16At(window.samples.bytes, 0), 3);
  // The index in the whole record is the window's first sample plus the position, 3 + 4.
  EXPECT_EQ(WholeRecordIndex(window, 4), 7);
}

}  // namespace
}  // namespace korvane::application
