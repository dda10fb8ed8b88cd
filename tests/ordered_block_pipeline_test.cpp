// The ordered block pipeline: blocks reach the writer in order and whole,
// whatever the number of threads, and a write error stops everything after it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "conversion/ordered_block_pipeline.h"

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

}  // namespace
}  // namespace korvane
