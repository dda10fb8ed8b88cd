// The values the binary exports store, by each twin of their loops (plain
// and in AVX2 registers) against the one-sample functions: times far into a
// long record and for the steps that stress the time column, amplitudes of
// both widths; filled through the cache and past it (blocks longer than the
// values staged at a time), and put as file bytes, at aligned and unaligned
// places.
#ifdef KORVANE_HAVE_NLOHMANN_JSON
#include "export/sample_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "conversion/table/sample_summary.h"
#include "tests/fast_path_backends.h"
#include "tests/test_support.h"
#include "tests/value_blocks.h"
#include "tools/wave_file_builder.h"

namespace korvane {
namespace {

using testing::SameBits;

using SampleValuesTest = testing::FastPathTwinTest<SampleValueLoops, SampleValuePath>;

// The extremes of each width, the values next to zero (past 2^24 a 32-bit
// sample loses bits through float, as in the table), and noise.
std::vector<unsigned char> FileBytes(int bits, std::int64_t count) {
  WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
  wave.sampleBits(bits).verticalScale(0.3);
  const std::int32_t edges[] = {0, 1, -1, 2147483647, -2147483647 - 1, 16777217, -16777217};
  for (std::int64_t i = 0; i < count; ++i) {
    const auto noise = static_cast<std::int32_t>(i * 2654435761u);
    if (bits == 32) {
      wave.add32(i < 7 ? edges[i] : noise);
    } else {
      wave.add16(static_cast<std::int16_t>(i < 7 ? edges[i] : noise >> 16));
    }
  }
  return wave.bytes();
}

TEST_P(SampleValuesTest, TimesAreSampleTimeAtAnyOffset) {
  constexpr std::int64_t kCount = 5000;
  const std::vector<unsigned char> bytes = FileBytes(16, 1);
  WaveRecord record = testing::RecordOfFileBytes(bytes);
  std::vector<double> times(kCount + 1);
  std::vector<unsigned char> put(8 * (kCount + 1));
  testing::ForEachValueBlock(kCount, [&](const testing::ValueBlock& block) {
    record.quantities.timeStep = block.timeStep;
    twin().fillTimes(block.timeStep, block.first, block.count, times.data() + block.at,
                     block.stores);
    twin().putTimes(block.timeStep, block.first, block.count, put.data() + block.at);
    for (std::int64_t k = 0; k < block.count; ++k) {
      double stored;
      std::memcpy(&stored, put.data() + block.at + 8 * k, sizeof stored);
      const double expected = SampleTime(record, block.first + k);
      ASSERT_TRUE(SameBits(times[block.at + k], expected) && SameBits(stored, expected))
          << "step " << block.timeStep << ", sample " << block.first + k << ", count "
          << block.count << ", filled " << times[block.at + k] << ", put " << stored;
    }
  });
}

TEST_P(SampleValuesTest, AmplitudesAreSampleAmplitudeForBothWidths) {
  for (const int bits : {16, 32}) {
    SCOPED_TRACE(std::to_string(bits) + "-bit");
    const std::vector<unsigned char> bytes = FileBytes(bits, 5000);
    const WaveRecord record = testing::RecordOfFileBytes(bytes);
    const std::int64_t count = record.samples.count;
    std::vector<float> amplitudes(count + 1);
    std::vector<unsigned char> put(4 * (count + 1));
    for (const ValueStores stores : {ValueStores::kCached, ValueStores::kPastCache}) {
      for (const std::size_t at : {std::size_t{0}, std::size_t{1}}) {
        twin().fillAmplitudes(record.quantities.amplitudeStep, record.samples,
                              amplitudes.data() + at, stores);
        twin().putAmplitudes(record.quantities.amplitudeStep, record.samples, put.data() + at);
        for (std::int64_t i = 0; i < count; ++i) {
          float stored;
          std::memcpy(&stored, put.data() + at + 4 * i, sizeof stored);
          const float expected = SampleAmplitude(record, i);
          ASSERT_TRUE(SameBits(amplitudes[at + i], expected) && SameBits(stored, expected))
              << "sample " << i;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Twins, SampleValuesTest, ::testing::ValuesIn(SampleValuesTest::Twins()),
                         SampleValuesTest::TwinName);

}  // namespace
}  // namespace korvane
#endif  // KORVANE_HAVE_NLOHMANN_JSON
