// The values the binary exports store, by each twin of their loops (plain
// and in AVX2 registers) against the one-sample functions: times far into a
// long record and for the steps that stress the time column, amplitudes of
// both widths; filled through the cache and past it (blocks longer than the
// values staged at a time), and put as file bytes, at aligned and unaligned
// places.
#ifdef KORVANE_HAVE_EXPORTS
#include "export/sample_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "conversion/table/sample_summary.h"
#include "tests/fast_path_backends.h"
#include "tests/test_support.h"
#include "tools/wave_file_builder.h"

namespace korvane {
namespace {

using testing::SameBits;

std::vector<const SampleValueLoops*> Loops() {
  std::vector<const SampleValueLoops*> loops{&PlainSampleValueLoops()};
  if (WideSampleValueLoops() != nullptr) loops.push_back(WideSampleValueLoops());
  return loops;
}

class SampleValuesTest : public ::testing::TestWithParam<const SampleValueLoops*> {
 protected:
  void SetUp() override {
    if (GetParam() == WideSampleValueLoops()) {
      KORVANE_REQUIRE_WIDE_BACKEND(WideSampleValueLoopsRunHere(), "the wide sample value loops");
    }
  }
  const SampleValueLoops& loops() const { return *GetParam(); }
};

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
  for (const double step : testing::kTimeColumnSteps) {
    record.quantities.timeStep = step;
    for (const std::int64_t first : {std::int64_t{0}, std::int64_t{1} << 20,
                                     (std::int64_t{1} << 40) + 3, (std::int64_t{1} << 52) - 5}) {
      for (const std::int64_t count : {std::int64_t{8}, kCount}) {
        for (const ValueStores stores : {ValueStores::kCached, ValueStores::kPastCache}) {
          for (const std::size_t at : {std::size_t{0}, std::size_t{1}}) {
            loops().fillTimes(step, first, count, times.data() + at, stores);
            loops().putTimes(step, first, count, put.data() + at);
            for (std::int64_t k = 0; k < count; ++k) {
              double stored;
              std::memcpy(&stored, put.data() + at + 8 * k, sizeof stored);
              const double expected = SampleTime(record, first + k);
              ASSERT_TRUE(SameBits(times[at + k], expected) && SameBits(stored, expected))
                  << "step " << step << ", sample " << first + k << ", count " << count
                  << ", filled " << times[at + k] << ", put " << stored;
            }
          }
        }
      }
    }
  }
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
        loops().fillAmplitudes(record.quantities.amplitudeStep, record.samples,
                               amplitudes.data() + at, stores);
        loops().putAmplitudes(record.quantities.amplitudeStep, record.samples, put.data() + at);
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

INSTANTIATE_TEST_SUITE_P(Backends, SampleValuesTest, ::testing::ValuesIn(Loops()),
                         [](const ::testing::TestParamInfo<const SampleValueLoops*>& backend) {
                           return std::string(backend.param->name);
                         });

}  // namespace
}  // namespace korvane
#endif  // KORVANE_HAVE_EXPORTS
