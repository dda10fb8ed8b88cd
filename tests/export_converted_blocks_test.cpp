// The blocks the mat and wav writers take from the converting thread: every
// block once, in order, with its first sample and count, whatever the ring's
// size; a cancel ends the walk as such; and a caller that stops taking
// blocks (its library failed) does not wait for the walk to finish.
#ifdef KORVANE_HAVE_NLOHMANN_JSON
#include "export/converted_blocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tools/wave_file_builder.h"

namespace korvane {
namespace {

// A record over the builder's bytes, which must outlive it.
WaveRecord RecordOf(const WaveFileBuilder& wave) {
  return testing::RecordOfFileBytes(wave.bytes());
}

WaveFileBuilder Wave(int count) {
  WaveFileBuilder wave = WaveFileBuilder::WorkedExample().sampleBits(16);
  for (int i = 0; i < count; ++i) wave.add16(static_cast<std::int16_t>(i * 13 - 20000));
  return wave;
}

// Each sample's index and raw value, as a block's "values".
void MarkSamples(std::int64_t first, const SampleView& block, unsigned char* out) {
  auto* values = reinterpret_cast<std::int64_t*>(out);
  for (std::int64_t k = 0; k < block.count; ++k) {
    values[2 * k] = first + k;
    values[2 * k + 1] = Sample16At(block.bytes, k);
  }
}

TEST(ConvertedBlocks, GivesEveryBlockOnceInOrder) {
  struct Case {
    int samples;
    std::int64_t perBlock;
    std::size_t ring;
  };
  for (const Case c : {Case{0, 8, 4}, Case{5, 8, 4}, Case{8, 8, 1}, Case{1001, 8, 2},
                       Case{1001, 7, 5}, Case{20000, 64, 8}}) {
    SCOPED_TRACE(std::to_string(c.samples) + " samples in blocks of " + std::to_string(c.perBlock) +
                 ", a ring of " + std::to_string(c.ring));
    const WaveFileBuilder wave = Wave(c.samples);
    const WaveRecord record = RecordOf(wave);
    ConvertedBlocks blocks(record, c.perBlock, 16 * static_cast<std::size_t>(c.perBlock), c.ring,
                           MarkSamples, nullptr);
    ConvertedBlocks::Block block;
    std::int64_t next = 0;
    while (blocks.Next(&block)) {
      ASSERT_EQ(block.first, next);
      ASSERT_EQ(block.count, std::min<std::int64_t>(c.perBlock, c.samples - next));
      const auto* values = reinterpret_cast<const std::int64_t*>(block.bytes);
      for (std::int64_t k = 0; k < block.count; ++k) {
        ASSERT_EQ(values[2 * k], next + k);
        ASSERT_EQ(values[2 * k + 1], Sample16At(record.samples.bytes, next + k));
      }
      next += block.count;
    }
    EXPECT_EQ(next, c.samples);
    EXPECT_TRUE(blocks.walked().ok());
    EXPECT_EQ(blocks.walked().sampleBytesRead, 2 * c.samples);
    EXPECT_FALSE(blocks.Next(&block));  // and stays at the end
  }
}

TEST(ConvertedBlocks, CancelEndsTheWalkAndACallerMayLeaveEarly) {
  const WaveFileBuilder wave = Wave(100000);
  const WaveRecord record = RecordOf(wave);
  {
    std::atomic<bool> cancel{false};
    ConvertedBlocks blocks(record, 16, 256, 4, MarkSamples, &cancel);
    ConvertedBlocks::Block block;
    ASSERT_TRUE(blocks.Next(&block));
    cancel = true;
    std::int64_t taken = 1;
    while (blocks.Next(&block)) ++taken;
    EXPECT_LT(taken, 100000 / 16);
    EXPECT_EQ(blocks.walked().status, ConversionStatus::kCancelled);
  }
  // The walk, waiting for room in the full ring, ends with the blocks.
  ConvertedBlocks blocks(record, 16, 256, 4, MarkSamples, nullptr);
  ConvertedBlocks::Block block;
  ASSERT_TRUE(blocks.Next(&block));
}

}  // namespace
}  // namespace korvane
#endif
