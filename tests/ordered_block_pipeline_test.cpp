// The ordered block pipeline: blocks reach the writer in order and whole,
// whatever the number of threads, and a write error stops everything after it;
// with each backend of the threads' lock and wake-ups.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "conversion/output/hand_off.h"
#include "conversion/output/ordered_block_pipeline.h"

namespace korvane {
namespace {

// The backends this build has: the portable one, and the system's own where
// it has one.
std::vector<const HandOffBackend*> HandOffBackends() {
  std::vector<const HandOffBackend*> backends{&PortableHandOffs()};
  if (SystemHandOffs() != nullptr) backends.push_back(SystemHandOffs());
  return backends;
}

// Ends the test program when a test is not done by a deadline: a thread
// asleep for a wake-up that never came would otherwise hang the suite.
class Deadline {
 public:
  explicit Deadline(std::chrono::seconds limit)
      : watcher_([this, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!doneChanged_.wait_for(lock, limit, [&] { return done_; })) {
            const ::testing::TestInfo* test =
                ::testing::UnitTest::GetInstance()->current_test_info();
            std::fprintf(stderr,
                         "%s.%s not finished after %lld s: a thread is waiting for a wake-up "
                         "that never came\n",
                         test->test_suite_name(), test->name(),
                         static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::abort();
          }
        }) {}
  ~Deadline() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    doneChanged_.notify_one();
    watcher_.join();
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable doneChanged_;
  bool done_ = false;
  std::thread watcher_;
};

class OrderedBlockPipeline : public ::testing::TestWithParam<const HandOffBackend*> {
 protected:
  const HandOffBackend* handOffs() const { return GetParam(); }

 private:
  // Minutes, for the slowest runs (ThreadSanitizer, Wine on two cores).
  const Deadline deadline_{std::chrono::seconds(120)};
};

// Block i is its index repeated, of a length that varies with the index.
char* FormatTestBlock(std::int64_t index, char* out) {
  const std::string text = std::to_string(index) + ":" + std::string(index % 97, 'x') + "\n";
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

std::string RunPipeline(const HandOffBackend* handOffs, int workers, int buffers,
                        std::int64_t blocks, std::int64_t failAt, int* error) {
  BlockPipelineSettings settings;
  settings.handOffs = handOffs;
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

TEST_P(OrderedBlockPipeline, SameBytesWithAnyNumberOfThreads) {
  int error = 0;
  const std::string inline_ = RunPipeline(handOffs(), 0, 4, 5000, -1, &error);
  ASSERT_EQ(error, 0);
  for (int workers : {1, 2, 3, 8}) {
    for (int buffers : {1, 2, 8}) {
      SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(buffers) + " buffers");
      EXPECT_EQ(RunPipeline(handOffs(), workers, buffers, 5000, -1, &error), inline_);
      EXPECT_EQ(error, 0);
    }
  }
}

TEST_P(OrderedBlockPipeline, WriteErrorStopsAtThatBlock) {
  for (int workers : {0, 2}) {
    for (std::int64_t failAt : {0, 1, 2500, 4999}) {
      SCOPED_TRACE(std::to_string(workers) + " workers, failing block " + std::to_string(failAt));
      int error = 0;
      const std::string written = RunPipeline(handOffs(), workers, 8, 5000, failAt, &error);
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
std::string RunReadingPipeline(const HandOffBackend* handOffs, int workers, int buffers,
                               std::int64_t blocks, std::int64_t endAt, std::int64_t failAt,
                               int* error, std::int64_t* formattedPast) {
  BlockPipelineSettings settings;
  settings.handOffs = handOffs;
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

TEST_P(OrderedBlockPipeline, BlocksAreFormattedFromTheirOwnInputAndEndWhereItEnds) {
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
        const std::string written = RunReadingPipeline(handOffs(), workers, buffers, 3000, c.endAt,
                                                       c.failAt, &error, &formattedPast);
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

// Now and then makes the calling thread late: gives up its processor,
// spins a while or sleeps, so that the threads meet in ever other orders.
void Jitter(unsigned seed, std::int64_t index, unsigned step) {
  std::minstd_rand random(seed * 7919u + static_cast<unsigned>(index) * 31u + step);
  const unsigned kind = random() % 64;
  if (kind == 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
  } else if (kind < 8) {
    std::this_thread::yield();
  } else if (kind < 16) {
    for (volatile unsigned spin = random() % 4000; spin > 0; spin = spin - 1) {
    }
  }
}

// Tiny blocks, threads made late at random, and a read or a write failing
// at a random block, over many runs: every run must end (the fixture's
// deadline catches a lost wake-up), and the writer must see the blocks in order, each
// whole, none past the input's end, none after a failed write or a failed
// read.
TEST_P(OrderedBlockPipeline, RandomLatenessAndFailuresNeverLoseAWakeUpOrWritePastAFailure) {
  constexpr int kRuns = 1000;
  constexpr std::int64_t kNever = 1 << 30;
  std::mt19937 random(20270103u);
  for (int run = 0; run < kRuns; ++run) {
    const unsigned seed = random();
    const int workers = 1 + static_cast<int>(random() % 6);
    const int buffers = 1 + static_cast<int>(random() % 6);
    const std::int64_t blocks = 1 + random() % 48;
    const auto sometimes = [&](std::int64_t within) {
      return random() % 3 == 0 ? static_cast<std::int64_t>(random() % within) : kNever;
    };
    const std::int64_t endAt = sometimes(blocks);
    const std::int64_t failReadAt = sometimes(blocks);
    const std::int64_t failWriteAt = sometimes(blocks);
    SCOPED_TRACE("run " + std::to_string(run) + ": " + std::to_string(workers) + " workers, " +
                 std::to_string(buffers) + " buffers, " + std::to_string(blocks) +
                 " blocks, input ends in " + std::to_string(endAt) + ", read fails at " +
                 std::to_string(failReadAt) + ", write fails at " + std::to_string(failWriteAt));

    BlockPipelineSettings settings;
    settings.handOffs = handOffs();
    settings.blockCount = blocks;
    settings.blockCapacity = 32;
    settings.inputCapacity = 16;
    settings.workerThreads = workers;
    settings.buffers = buffers;
    std::atomic<int> formattedPast{0};
    std::atomic<bool> writeFailed{false};
    int writtenAfterFailure = 0;
    int writtenOutOfOrder = 0;
    std::int64_t nextWrite = 0;
    std::string written;
    const int error = RunOrderedBlockPipeline(
        settings,
        [&](std::int64_t index, unsigned char* in, const unsigned char** data, std::size_t* size,
            bool* last) {
          Jitter(seed, index, 0);
          if (index == failReadAt) return EIO;
          const std::string text = std::to_string(index) + ";";
          std::memcpy(in, text.data(), text.size());
          *data = in;
          *size = text.size();
          *last = index == endAt;
          return 0;
        },
        [&](std::int64_t index, const unsigned char* data, std::size_t size, char* out) {
          Jitter(seed, index, 1);
          if (index > endAt || index >= failReadAt) ++formattedPast;
          const std::string text = "<" + std::string(reinterpret_cast<const char*>(data), size) +
                                   std::to_string(index) + ">";
          std::memcpy(out, text.data(), text.size());
          return out + text.size();
        },
        [&](std::int64_t index, const char* data, std::size_t size) {
          Jitter(seed, index, 2);
          if (writeFailed) ++writtenAfterFailure;
          if (index != nextWrite++) ++writtenOutOfOrder;
          if (index == failWriteAt) {
            writeFailed = true;
            return ENOSPC;
          }
          written.append(data, size);
          return 0;
        });
    EXPECT_EQ(writtenAfterFailure, 0);
    EXPECT_EQ(writtenOutOfOrder, 0);
    EXPECT_EQ(formattedPast, 0);
    const std::int64_t end = endAt < blocks ? endAt + 1 : blocks;
    const bool readFails = failReadAt < end;
    const bool writeFails = failWriteAt < end && failWriteAt < failReadAt;
    // The blocks written, as a prefix of the input; a failed read may stop
    // the run before the blocks ahead of it are written.
    std::int64_t expectedBlocks = end;
    if (error == ENOSPC) {
      EXPECT_TRUE(writeFails);
      expectedBlocks = failWriteAt;
    } else if (error == EIO) {
      EXPECT_TRUE(readFails);
      expectedBlocks = -1;
    } else {
      EXPECT_EQ(error, 0);
      EXPECT_FALSE(readFails || writeFails);
    }
    std::string expected;
    for (std::int64_t i = 0;
         expectedBlocks < 0 ? expected.size() < written.size() : i < expectedBlocks; ++i) {
      expected += "<" + std::to_string(i) + ";" + std::to_string(i) + ">";
    }
    EXPECT_EQ(written, expected);
    if (error == EIO) {
      EXPECT_EQ(written.find("<" + std::to_string(failReadAt) + ";"), std::string::npos);
      if (writeFails) {
        EXPECT_EQ(written.find("<" + std::to_string(failWriteAt) + ";"), std::string::npos);
      }
    }
    if (::testing::Test::HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, OrderedBlockPipeline, ::testing::ValuesIn(HandOffBackends()),
                         [](const ::testing::TestParamInfo<const HandOffBackend*>& backend) {
                           return std::string(backend.param->name);
                         });

}  // namespace
}  // namespace korvane
