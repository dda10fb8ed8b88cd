// Header decoding and the legacy precision of the derived quantities.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "conversion/input/derived_quantities.h"
#include "tests/test_support.h"
#include "tools/wave_file_builder.h"

namespace korvane {
namespace {

using testing::SameBits;

DerivedQuantities Derive(const WaveFileBuilder& wave) {
  WaveHeader header;
  std::memcpy(header.bytes, wave.bytes().data(), kHeaderSize);
  return ComputeDerivedQuantities(header);
}

TEST(DerivedQuantities, WorkedExample) {
  const DerivedQuantities q = Derive(WaveFileBuilder::WorkedExample());
  EXPECT_EQ(q.span, 500);
  EXPECT_EQ(q.sampleWidth, 2);
  // 500 x 0.001 / 50 / 1000 and 10 x 0.5 / 50 round to the doubles nearest
  // 1e-5 and 0.1, which the table's texts are printed from.
  EXPECT_TRUE(SameBits(q.timeStep, 1e-5));
  EXPECT_TRUE(SameBits(q.amplitudeStep, 0.1));
  EXPECT_TRUE(SameBits(q.verticalScale, 5.0));
  EXPECT_TRUE(SameBits(q.sampleInterval, 1e-6f));
  EXPECT_STREQ(q.sourceName, "CH2");
  EXPECT_STREQ(q.columnTitle, "Vol.");
}

TEST(DerivedQuantities, SpanWrapsInThirtyTwoBits) {
  WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
  wave.spanFirst(INT_MIN).spanLast(INT_MAX);  // INT_MAX - INT_MIN + 1 wraps to 0
  EXPECT_EQ(Derive(wave).span, 0);
  wave.spanFirst(0).spanLast(INT_MAX);  // wraps to INT_MIN
  EXPECT_EQ(Derive(wave).span, INT_MIN);
}

TEST(DerivedQuantities, RecordLengthAndTriggerPassThroughFloat) {
  WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
  wave.recordLength(16777217).triggerTime(3);
  const DerivedQuantities q = Derive(wave);
  EXPECT_TRUE(SameBits(q.recordLength, 16777216.0f));
  // span x scale / 50 / float(recordLength): the float, not the integer.
  EXPECT_TRUE(SameBits(q.timeStep, 500 * 0.001 / 50.0 / 16777216.0));
  EXPECT_TRUE(SameBits(q.triggerSeconds, static_cast<float>(3 * 1e-13)));
}

TEST(DerivedQuantities, SourceNames) {
  const struct {
    std::int32_t code;
    const char* name;
  } cases[] = {{1, "CH1"},   {2, "CH2"},   {3, "CH3"},   {4, "CH4"},   {33, "REF1"},
               {34, "REF2"}, {35, "REF3"}, {36, "REF4"}, {65, "MATH"}, {0, ""},
               {5, ""},      {37, ""},     {64, ""},     {-1, ""}};
  for (const auto& c : cases) EXPECT_STREQ(SourceName(c.code), c.name) << c.code;
}

}  // namespace
}  // namespace korvane
