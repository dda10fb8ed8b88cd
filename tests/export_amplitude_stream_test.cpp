// The amplitudes the binary exports store, as the zip entries pull them in
// pieces of any size: the legacy table's floats in order (a float split
// across two pieces too), and the samples' end, a cancel and a short input
// told apart.
#ifdef KORVANE_HAVE_NLOHMANN_JSON
#include "export/amplitude_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "conversion/table/sample_summary.h"
#include "tests/test_support.h"
#include "tools/wave_file_builder.h"

namespace korvane {
namespace {

// A record over the builder's bytes, which must outlive it.
WaveRecord RecordOf(const WaveFileBuilder& wave) {
  return testing::RecordOfFileBytes(wave.bytes());
}

// Samples across several of the stream's blocks, with the extremes.
WaveFileBuilder Wave(int bits, int count) {
  WaveFileBuilder wave = WaveFileBuilder::WorkedExample().sampleBits(bits);
  for (int i = 0; i < count; ++i) {
    const std::int64_t value = (i * 7919LL) % 65536 - 32768;
    if (bits == 32) {
      wave.add32(i == 1   ? INT32_MIN
                 : i == 2 ? INT32_MAX
                          : static_cast<std::int32_t>(value * 65537));
    } else {
      wave.add16(static_cast<std::int16_t>(value));
    }
  }
  return wave;
}

TEST(AmplitudeStream, GivesTheTablesFloatsInOrderWhateverTheReadSizes) {
  for (const int bits : {16, 32}) {
    const WaveFileBuilder wave = Wave(bits, 200003);
    const WaveRecord record = RecordOf(wave);
    ASSERT_EQ(record.samples.width, bits / 8);
    // Odd sizes split floats across reads; large ones span blocks.
    for (const std::size_t readSize : {std::size_t{1}, std::size_t{3}, std::size_t{8192},
                                       std::size_t{262147}, std::size_t{1 << 22}}) {
      SCOPED_TRACE(std::to_string(bits) + "-bit samples, reads of " + std::to_string(readSize));
      AmplitudeStream stream(record, nullptr);
      std::vector<unsigned char> bytes;
      std::vector<unsigned char> piece(readSize);
      ConversionResult failure;
      for (;;) {
        const std::int64_t count = stream.Read(piece.data(), piece.size(), &failure);
        ASSERT_GE(count, 0);
        if (count == 0) break;
        bytes.insert(bytes.end(), piece.begin(), piece.begin() + count);
      }
      ASSERT_EQ(bytes.size(), 4u * static_cast<std::size_t>(record.samples.count));
      for (std::int64_t i = 0; i < record.samples.count; ++i) {
        const unsigned char* at = bytes.data() + 4 * i;
        const std::uint32_t bits32 = std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 |
                                     std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
        float value;
        std::memcpy(&value, &bits32, sizeof value);
        const float expected = SampleAmplitude(record, i);
        ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
            << "sample " << i << ": " << value << ", the table has " << expected;
      }
    }
  }
}

TEST(AmplitudeStream, CancelAndShortInputFailAsSuch) {
  const WaveFileBuilder wave = Wave(16, 100000);
  const WaveRecord record = RecordOf(wave);
  unsigned char piece[4096];

  std::atomic<bool> cancel{false};
  {
    AmplitudeStream stream(record, &cancel);
    ConversionResult failure;
    EXPECT_GT(stream.Read(piece, sizeof piece, &failure), 0);
    cancel = true;
    EXPECT_EQ(stream.Read(piece, sizeof piece, &failure), -1);
    EXPECT_EQ(failure.status, ConversionStatus::kCancelled);
  }

  // An entry announced longer than the samples: the input ended early.
  AmplitudeStream stream(record, nullptr);
  AmplitudeEntry entry(&stream, 4 * 100000 + 4);
  ConversionResult failure;
  std::uint64_t total = 0;
  std::int64_t count = 0;
  while ((count = entry.Read(piece, sizeof piece, &failure)) > 0) total += count;
  EXPECT_EQ(count, -1);
  EXPECT_EQ(total, 4u * 100000 - 4u * 100000 % sizeof piece);
  EXPECT_EQ(failure.status, ConversionStatus::kInputShrank);
  EXPECT_EQ(failure.systemError, 0);
}

}  // namespace
}  // namespace korvane
#endif
