// The ordered block pipeline: blocks reach the writer in order and whole,
// whatever the number of threads, and a write error stops everything after it.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "conversion/output/ordered_block_pipeline.h"

namespace korvane {
namespace {

// Block i is its index repeated, of a length that varies with the index.
char* FormatTestBlock(std::int64_t index, char* out) {
  const std::string text = std::to_string(index) + ":" + std::string(index % 97, 'x') + "\n";
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

std::string RunPipeline(int workers, int buffers, std::int64_t blocks, std::int64_t failAt,
                        int* error) {
  BlockPipelineSettings settings;
  settings.blockCount = blocks;
  settings.blockCapacity = 256;
  settings.workerThreads = workers;
  settings.buffers = buffers;
  std::string written;
  std::int64_t expectedIndex = 0;
  *error = RunOrderedBlockPipeline(settings, &FormatTestBlock,
                                   [&](std::int64_t index, const char* data, std::size_t size) {
                                     EXPECT_EQ(index, expectedIndex++);
                                     if (index == failAt) return ENOSPC;
                                     written.append(data, size);
                                     return 0;
                                   });
  return written;
}

TEST(OrderedBlockPipeline, SameBytesWithAnyNumberOfThreads) {
  int error = 0;
  const std::string inline_ = RunPipeline(0, 4, 5000, -1, &error);
  ASSERT_EQ(error, 0);
  for (int workers : {1, 2, 3, 8}) {
    for (int buffers : {1, 2, 8}) {
      SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(buffers) + " buffers");
      EXPECT_EQ(RunPipeline(workers, buffers, 5000, -1, &error), inline_);
      EXPECT_EQ(error, 0);
    }
  }
}

TEST(OrderedBlockPipeline, WriteErrorStopsAtThatBlock) {
  for (int workers : {0, 2}) {
    for (std::int64_t failAt : {0, 1, 2500, 4999}) {
      SCOPED_TRACE(std::to_string(workers) + " workers, failing block " + std::to_string(failAt));
      int error = 0;
      const std::string written = RunPipeline(workers, 8, 5000, failAt, &error);
      EXPECT_EQ(error, ENOSPC);
      std::string expected;
      char block[256];
      for (std::int64_t i = 0; i < failAt; ++i) {
        expected.append(block, static_cast<std::size_t>(FormatTestBlock(i, block) - block));
      }
      EXPECT_EQ(written, expected);
    }
  }
}

// Blocks with an input: block i reads the text "i;" (as a reader of a file
// would, one block after the other) and is formatted from what was read.
// endAt: the block the input ends in (it is the last); failAt: the block
// whose read fails.
std::string RunReadingPipeline(int workers, int buffers, std::int64_t blocks, std::int64_t endAt,
                               std::int64_t failAt, int* error, std::int64_t* formattedPast) {
  BlockPipelineSettings settings;
  settings.blockCount = blocks;
  settings.blockCapacity = 64;
  settings.inputCapacity = 32;
  settings.workerThreads = workers;
  settings.buffers = buffers;
  std::int64_t nextRead = 0;
  std::atomic<std::int64_t> past{0};
  std::string written;
  *error = RunOrderedBlockPipeline(
      settings,
      [&](std::int64_t index, unsigned char* in, const unsigned char** data, std::size_t* size,
          bool* last) {
        EXPECT_EQ(index, nextRead++);
        if (index == failAt) return EIO;
        const std::string text = std::to_string(index) + ";";
        std::memcpy(in, text.data(), text.size());
        *data = in;
        *size = text.size();
        *last = index == endAt;
        return 0;
      },
      [&](std::int64_t index, const unsigned char* data, std::size_t size, char* out) {
        if (index > endAt || index >= failAt) ++past;
        const std::string text = "<" + std::string(reinterpret_cast<const char*>(data), size) +
                                 std::to_string(index) + ">";
        std::memcpy(out, text.data(), text.size());
        return out + text.size();
      },
      [&](std::int64_t, const char* data, std::size_t size) {
        written.append(data, size);
        return 0;
      });
  *formattedPast = past;
  return written;
}

TEST(OrderedBlockPipeline, BlocksAreFormattedFromTheirOwnInputAndEndWhereItEnds) {
  constexpr std::int64_t kNever = 1 << 30;
  struct Case {
    const char* name;
    std::int64_t endAt;
    std::int64_t failAt;
    int expectedError;
    std::int64_t expectedBlocks;
  };
  const Case cases[] = {
      {"every block", kNever, kNever, 0, 3000},
      {"input ends in the first block", 0, kNever, 0, 1},
      {"input ends part-way", 1234, kNever, 0, 1235},
      {"read fails in the first block", kNever, 0, EIO, 0},
      {"read fails part-way", kNever, 2000, EIO, 2000},
  };
  for (const Case& c : cases) {
    for (int workers : {0, 1, 3}) {
      for (int buffers : {1, 2, 8}) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(workers) + " workers, " +
                     std::to_string(buffers) + " buffers");
        int error = -1;
        std::int64_t formattedPast = -1;
        const std::string written =
            RunReadingPipeline(workers, buffers, 3000, c.endAt, c.failAt, &error, &formattedPast);
        EXPECT_EQ(error, c.expectedError);
        EXPECT_EQ(formattedPast, 0);  // nothing past the input's end or a failed read
        std::string expected;
        // A failed read stops the run: what went before it may or may not
        // have reached the writer, but never out of order.
        const std::int64_t blocks = c.expectedError != 0 ? 0 : c.expectedBlocks;
        for (std::int64_t i = 0; i < blocks; ++i) {
          expected += "<" + std::to_string(i) + ";" + std::to_string(i) + ">";
        }
        if (c.expectedError == 0) {
          EXPECT_EQ(written, expected);
        } else {
          std::string prefix;
          for (std::int64_t i = 0; prefix.size() < written.size(); ++i) {
            prefix += "<" + std::to_string(i) + ";" + std::to_string(i) + ">";
          }
          EXPECT_EQ(written, prefix);
          EXPECT_EQ(written.find("<" + std::to_string(c.failAt) + ";"), std::string::npos);
        }
      }
    }
  }
}

}  // namespace
}  // namespace korvane
