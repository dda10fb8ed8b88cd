// The conversion job's failures: what it reports, where the progress stops,
// and that the output file is never left changed by a failed conversion.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/resource.h>
#endif

#include "conversion/pipeline/convert.h"
#include "conversion/input/wave_header.h"
#include "conversion/input/wave_reader.h"
#include "tests/test_support.h"
#include "tools/wave_file_builder.h"

namespace korvane {
namespace {

using testing::FileExists;
using testing::FixedClock;
using testing::ReadWholeFile;
using testing::ScratchDir;
using testing::WriteWholeFile;

// The samples run from -500 up to 499 and start again: i = 0 gives -500, i = 999 gives 499, i =
// 1000 gives -500. The cast to 16 bits therefore loses nothing at any count. A count of 0 yields
// the header alone.
std::string WaveWithSamples(int count) {
  WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
  for (int i = 0; i < count; ++i) wave.add16(static_cast<std::int16_t>(i % 1000 - 500));
  return wave.str();
}

struct InputFailureCase {
  const char* name;
  std::string inputBytes;  // written to in.wfm unless asMissing/asFolder
  bool asMissing;
  bool asFolder;
  ConversionStatus expected;
};

// Each bad input is converted twice, once with no output file and once with one already there. A
// failure must neither create the first nor alter the second.
TEST(ConversionJob, UnusableInputsFailAtFiveAndLeaveOutputAlone) {
  const std::vector<InputFailureCase> cases = {
      {"missing", "", true, false, ConversionStatus::kInputOpenFailed},
      {"empty", "", false, false, ConversionStatus::kInputTooShort},
      {"one byte", "x", false, false, ConversionStatus::kInputTooShort},
      {"199 bytes", std::string(199, '\1'), false, false, ConversionStatus::kInputTooShort},
      {"header only", WaveWithSamples(0), false, false, ConversionStatus::kNoSamples},
  };
  for (const InputFailureCase& c : cases) {
    for (bool outputExists : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (outputExists ? ", existing output" : ", new output"));
      // Declared inside the loops so that an out.csv or in.wfm from another round cannot satisfy
      // or spoil the existence checks below.
      ScratchDir dir;
      if (!c.asMissing) WriteWholeFile(dir.file("in.wfm"), c.inputBytes);
      if (outputExists) WriteWholeFile(dir.file("out.csv"), "keep me\n");
      const ConversionResult result =
          ConvertWaveFileDetailed(dir.file("in.wfm").c_str(), dir.file("out.csv").c_str());
      EXPECT_EQ(result.status, c.expected);
      // 5 is where the job stops when the input is at fault. An output that cannot be opened stops
      // it at 10 instead, as OutputInMissingFolderFailsAtTen checks.
      EXPECT_EQ(ConversionProgress.load(), 5);
      EXPECT_EQ(FileExists(dir.file("out.csv")), outputExists);
      if (outputExists) {
        EXPECT_EQ(ReadWholeFile(dir.file("out.csv")), "keep me\n");
      }
      // The plain bool entry must agree with the detailed one. It comes last because it runs a
      // second conversion, which sets the shared progress again.
      EXPECT_FALSE(ConvertWaveFile(dir.file("in.wfm").c_str(), dir.file("out.csv").c_str()));
    }
  }
}

TEST(ConversionJob, MissingInputReportsTheSystemReason) {
  ScratchDir dir;
  const ConversionResult result =
      ConvertWaveFileDetailed(dir.file("nope.wfm").c_str(), dir.file("out.csv").c_str());
  EXPECT_EQ(result.status, ConversionStatus::kInputOpenFailed);
  EXPECT_EQ(result.systemError, ENOENT);
}

// The status is left open here and only failure with some system error is required: on some
// systems a folder can be opened and fails only when read, on others the open itself fails.
TEST(ConversionJob, FolderAsInputFails) {
  ScratchDir dir;
  const ConversionResult result =
      ConvertWaveFileDetailed(dir.path().string().c_str(), dir.file("out.csv").c_str());
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.systemError, 0);
  EXPECT_EQ(ConversionProgress.load(), 5);
  EXPECT_FALSE(FileExists(dir.file("out.csv")));
}

// The input is good, so the job gets past reading it and stops at the output, with progress at 10
// rather than 5.
TEST(ConversionJob, OutputInMissingFolderFailsAtTen) {
  ScratchDir dir;
  WriteWholeFile(dir.file("in.wfm"), WaveWithSamples(3));
  const ConversionResult result = ConvertWaveFileDetailed(
      dir.file("in.wfm").c_str(), dir.file("no/such/folder/out.csv").c_str());
  EXPECT_EQ(result.status, ConversionStatus::kOutputOpenFailed);
  EXPECT_EQ(result.systemError, ENOENT);
  EXPECT_EQ(ConversionProgress.load(), 10);
  // Checking the topmost folder of the path shows that the job does not create missing folders on
  // the way to the output.
  EXPECT_FALSE(FileExists(dir.file("no")));
}

TEST(ConversionJob, ReadOnlyInputConvertsAndIsNotChanged) {
  ScratchDir dir;
  const std::string wave = WaveWithSamples(5);
  WriteWholeFile(dir.file("in.wfm"), wave);
  // Without write permission an ordinary user cannot open the input for writing, so the conversion
  // succeeds only if it asks for read access alone. An administrator account may ignore the
  // permissions, which is why the bytes are compared as well.
  std::filesystem::permissions(
      dir.file("in.wfm"), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  EXPECT_TRUE(ConvertWaveFile(dir.file("in.wfm").c_str(), dir.file("out.csv").c_str()));
  EXPECT_EQ(ReadWholeFile(dir.file("in.wfm")), wave);
}

unsigned char* NoMemory(std::size_t) { return nullptr; }

TEST(ConversionJob, UnavailableBufferFailsWithoutTouchingAnything) {
  ScratchDir dir;
  WriteWholeFile(dir.file("in.wfm"), WaveWithSamples(3));
  // An arbitrary value other than 0, so that the 0 expected afterwards must have been stored by
  // this conversion and not left from before.
  ConversionProgress.store(77);
  ConversionOptions options;
  options.allocateBuffer = &NoMemory;
  const ConversionResult result =
      ConvertWaveFileDetailed(dir.file("in.wfm").c_str(), dir.file("out.csv").c_str(), options);
  EXPECT_EQ(result.status, ConversionStatus::kBufferUnavailable);
  EXPECT_EQ(ConversionProgress.load(), 0);
  EXPECT_FALSE(FileExists(dir.file("out.csv")));
}

// An output that fails at a chosen point and otherwise passes everything on
// to the real file, so that the real rollback is what gets tested.
struct FaultPlan {
  // Counted from 0 and compared with writes, which starts at 0 and only grows, so -1 matches no
  // call.
  int failingWrite = -1;  // index of the Write call that fails, -1 for none
  bool failFinish = false;
  int writes = 0;
  // One entry per Write call, taken on entry, the failing call included. After a failed write the
  // last entry is the progress at the moment of failure.
  std::vector<int> progressAtWrites;
};
// Shared by the tests and FaultyOutput, because the open function receives only a path and an
// error pointer and has no room for a plan. Assign a new FaultPlan before each conversion, or the
// write count and the progress list carry on from the last one.
FaultPlan g_plan;

class FaultyOutput final : public TableOutput {
 public:
  explicit FaultyOutput(std::unique_ptr<TableOutput> real) : real_(std::move(real)) {}
  int Write(const char* data, std::size_t size) override {
    g_plan.progressAtWrites.push_back(ConversionProgress.load());
    // The count is compared before it is raised: with failingWrite = 1 the first call compares 0
    // and passes, the second compares 1 and fails.
    if (g_plan.writes++ == g_plan.failingWrite) {
      // Part of the block reaches the disk before the failure, as on a full disk.
      real_->Write(data, size / 2);
      return ENOSPC;
    }
    return real_->Write(data, size);
  }
  int Finish() override {
    // The real Finish is not called, so the real output is still unfinished when the job discards
    // it, with the whole table already written.
    if (g_plan.failFinish) return EIO;
    return real_->Finish();
  }
  void Discard() override { real_->Discard(); }

 private:
  std::unique_ptr<TableOutput> real_;
};

// The real file is opened first and its error code is passed on untouched, so a failed open looks
// the same with or without the wrapper.
std::unique_ptr<TableOutput> OpenFaulty(const char* path, int* error) {
  std::unique_ptr<TableOutput> real = OpenFileTableOutput(path, error);
  if (!real) return nullptr;
  return std::make_unique<FaultyOutput>(std::move(real));
}

TEST(ConversionJob, WriteFailuresRestoreTheOutputExactly) {
  // 70000 rows go out in three blocks.
  struct Case {
    const char* name;
    int failingWrite;
    bool failFinish;
    int expectedError;
  };
  // Index 2 is the last block only while 70000 rows make three blocks. With fewer blocks that case
  // would meet no failure and the status check below would report it.
  const Case cases[] = {
      {"first block", 0, false, ENOSPC},
      {"middle block", 1, false, ENOSPC},
      {"last block", 2, false, ENOSPC},
      {"close", -1, true, EIO},
  };
  ScratchDir dir;
  WriteWholeFile(dir.file("in.wfm"), WaveWithSamples(70000));
  for (const Case& c : cases) {
    for (bool outputExists : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (outputExists ? ", existing output" : ", new output"));
      // All rounds share one folder, so the output of the round before has to go first. Removing a
      // file that does not exist is not an error.
      std::filesystem::remove(dir.file("out.csv"));
      if (outputExists) WriteWholeFile(dir.file("out.csv"), "earlier table\n");
      g_plan = FaultPlan{};
      g_plan.failingWrite = c.failingWrite;
      g_plan.failFinish = c.failFinish;
      ConversionOptions options;
      options.openOutput = &OpenFaulty;
      const ConversionResult result =
          ConvertWaveFileDetailed(dir.file("in.wfm").c_str(), dir.file("out.csv").c_str(), options);
      EXPECT_EQ(result.status, ConversionStatus::kOutputWriteFailed);
      EXPECT_EQ(result.systemError, c.expectedError);
      EXPECT_EQ(FileExists(dir.file("out.csv")), outputExists);
      if (outputExists) {
        EXPECT_EQ(ReadWholeFile(dir.file("out.csv")), "earlier table\n");
      }
      // The progress stays where the failure found it.
      const int expectedProgress = c.failFinish ? 100 : g_plan.progressAtWrites.back();
      // Finish comes after the last block, when the progress already stands at 100. For a failed
      // write the expected value is the one recorded as that write began.
      EXPECT_EQ(ConversionProgress.load(), expectedProgress);
    }
  }
}

// The first Write raises the flag and still succeeds, so the job itself has to notice the flag
// afterwards and undo a block that was written without error.
TEST(ConversionJob, CancelStopsBeforeTheNextBlockAndRestoresTheOutput) {
  ScratchDir dir;
  WriteWholeFile(dir.file("in.wfm"), WaveWithSamples(200000));
  WriteWholeFile(dir.file("out.csv"), "earlier table\n");
  // Static because a member function of a local class cannot use an automatic variable of the
  // enclosing function.
  static std::atomic<bool> cancel{false};
  // The initializer above runs only once per process, so a repeated run of this test would
  // otherwise start already cancelled.
  cancel = false;
  struct CancellingOutput final : TableOutput {
    explicit CancellingOutput(std::unique_ptr<TableOutput> real) : real_(std::move(real)) {}
    int Write(const char* data, std::size_t size) override {
      cancel = true;  // as if Ctrl-C came while the first block was written
      return real_->Write(data, size);
    }
    int Finish() override { return real_->Finish(); }
    void Discard() override { real_->Discard(); }
    std::unique_ptr<TableOutput> real_;
  };
  ConversionOptions options;
  options.cancel = &cancel;
  options.openOutput = [](const char* path, int* error) -> std::unique_ptr<TableOutput> {
    std::unique_ptr<TableOutput> real = OpenFileTableOutput(path, error);
    if (!real) return nullptr;
    return std::make_unique<CancellingOutput>(std::move(real));
  };
  const ConversionResult result =
      ConvertWaveFileDetailed(dir.file("in.wfm").c_str(), dir.file("out.csv").c_str(), options);
  EXPECT_EQ(result.status, ConversionStatus::kCancelled);
  EXPECT_EQ(ReadWholeFile(dir.file("out.csv")), "earlier table\n");
  // The exact value depends on the block size. What matters is that a cancelled job does not claim
  // to be complete.
  EXPECT_LT(ConversionProgress.load(), 100);
}

TEST(ConversionJob, ProgressRisesThroughTheMilestonesToExactlyOneHundred) {
  ScratchDir dir;
  WriteWholeFile(dir.file("in.wfm"), WaveWithSamples(100000));
  // With the default plan nothing fails, and FaultyOutput serves only to record the progress at
  // each write.
  g_plan = FaultPlan{};
  ConversionOptions options;
  options.openOutput = &OpenFaulty;
  options.clock = &FixedClock;
  ASSERT_TRUE(
      ConvertWaveFileDetailed(dir.file("in.wfm").c_str(), dir.file("out.csv").c_str(), options)
          .ok());
  // An assertion that ends the test, since front() on an empty vector is undefined and the loop
  // needs two entries to compare anything.
  ASSERT_GE(g_plan.progressAtWrites.size(), 2u);
  EXPECT_EQ(g_plan.progressAtWrites.front(), 10);  // the first block follows the read
  for (std::size_t i = 1; i < g_plan.progressAtWrites.size(); ++i) {
    // Neighbouring blocks may report the same value, but a later one must not report less.
    EXPECT_LE(g_plan.progressAtWrites[i - 1], g_plan.progressAtWrites[i]);
  }
  EXPECT_EQ(ConversionProgress.load(), 100);
}

#ifdef __linux__
TEST(ConversionJob, FullDiskIsAFailure) {
  ScratchDir dir;
  WriteWholeFile(dir.file("in.wfm"), WaveWithSamples(10));
  // This Linux device opens normally and refuses written data with ENOSPC, so the failure has to
  // appear as a write error and not as an open error.
  const ConversionResult result = ConvertWaveFileDetailed(dir.file("in.wfm").c_str(), "/dev/full");
  EXPECT_EQ(result.status, ConversionStatus::kOutputWriteFailed);
  EXPECT_EQ(result.systemError, ENOSPC);
  EXPECT_FALSE(ConvertWaveFile(dir.file("in.wfm").c_str(), "/dev/full"));
}

TEST(ConversionJob, FileSizeLimitMidTableIsUndone) {
  // The kernel refuses to grow the file past 1 MiB (EFBIG, as on a volume
  // that cannot hold the table): the part that got written must go again.
  ScratchDir dir;
  // A sample row takes at least 32 bytes, so 200000 rows need over 6 MB and the 1 MiB limit is
  // reached after roughly 32000 of them. Both files are prepared before the limit is lowered,
  // because it holds for the whole process.
  WriteWholeFile(dir.file("in.wfm"), WaveWithSamples(200000));
  WriteWholeFile(dir.file("out.csv"), "earlier table\n");
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal ends the process. Once it is ignored, the write that crosses the limit
  // returns EFBIG instead.
  const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  // Only the soft limit is lowered. An unprivileged process may raise it again up to the hard
  // limit, and the restore below relies on that.
  limited.rlim_cur = 1 << 20;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const ConversionResult result =
      ConvertWaveFileDetailed(dir.file("in.wfm").c_str(), dir.file("out.csv").c_str());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Restored after the limit, so that no write can meet the low limit with the default handler in
  // place, and before the checks, so that their output is not limited.
  std::signal(SIGXFSZ, savedHandler);
  EXPECT_EQ(result.status, ConversionStatus::kOutputWriteFailed);
  EXPECT_EQ(result.systemError, EFBIG);
  EXPECT_EQ(ReadWholeFile(dir.file("out.csv")), "earlier table\n");
}
#endif

TEST(WaveReader, ReadsAtMostTheCapacityAndSaysSo) {
  ScratchDir dir;
  {
    // A sparse file just past the cap: cheap to make, read as zeros.
    WriteWholeFile(dir.file("big.wfm"), WaveWithSamples(1));
    std::filesystem::resize_file(dir.file("big.wfm"), kHeaderSize + kSampleCapacity + 3);
  }
  // LoadWave is given no buffer size, so the buffer must hold the full capacity.
  std::vector<unsigned char> samples(kSampleCapacity);
  unsigned char header[kHeaderSize] = {};
  const std::int64_t kCapacity = static_cast<std::int64_t>(kSampleCapacity);
  WaveRecord record;
  const ConversionResult big = LoadWave(dir.file("big.wfm").c_str(), samples.data(), &record);
  EXPECT_TRUE(big.ok());
  EXPECT_EQ(big.sampleBytesRead, kCapacity);
  EXPECT_TRUE(big.samplesTruncated);
  // The size reported is that of the whole file, including the 3 bytes that were not loaded.
  EXPECT_EQ(big.inputBytes, kCapacity + static_cast<std::int64_t>(kHeaderSize) + 3);
  // The worked example has 16-bit samples, so two bytes make one sample.
  EXPECT_EQ(record.samples.count, kCapacity / 2);
  // The record points into the caller's buffer and holds no copy, so the buffer must outlive it.
  EXPECT_EQ(record.samples.bytes, samples.data());
  // The header alone tells the same without loading anything.
  WaveRecord headerOnly;
  const ConversionResult measured = LoadWaveHeader(dir.file("big.wfm").c_str(), &headerOnly);
  EXPECT_TRUE(measured.ok());
  EXPECT_EQ(measured.sampleBytesRead, big.sampleBytesRead);
  EXPECT_EQ(measured.samplesTruncated, big.samplesTruncated);
  EXPECT_EQ(measured.inputBytes, big.inputBytes);
  EXPECT_EQ(headerOnly.samples.count, record.samples.count);
  EXPECT_EQ(headerOnly.samples.bytes, nullptr);
  EXPECT_EQ(ReadWaveFile(dir.file("big.wfm").c_str(), samples.data(), header),
            static_cast<int>(kSampleCapacity));

  // A file that fills the buffer exactly is complete; truncation starts with the first byte beyond
  // it.
  std::filesystem::resize_file(dir.file("big.wfm"), kHeaderSize + kSampleCapacity);
  const ConversionResult exact = LoadWave(dir.file("big.wfm").c_str(), samples.data(), &record);
  EXPECT_EQ(exact.sampleBytesRead, kCapacity);
  EXPECT_FALSE(exact.samplesTruncated);
  EXPECT_FALSE(LoadWaveHeader(dir.file("big.wfm").c_str(), &headerOnly).samplesTruncated);

  std::filesystem::resize_file(dir.file("big.wfm"), kHeaderSize);
  // ReadWaveFile returns the number of sample bytes, so a bare header gives 0, while a header one
  // byte short or a missing file gives -1. The conversion job itself treats the bare header as a
  // failure, kNoSamples.
  EXPECT_EQ(ReadWaveFile(dir.file("big.wfm").c_str(), samples.data(), header), 0);
  std::filesystem::resize_file(dir.file("big.wfm"), kHeaderSize - 1);
  EXPECT_EQ(ReadWaveFile(dir.file("big.wfm").c_str(), samples.data(), header), -1);
  EXPECT_EQ(LoadWaveHeader(dir.file("big.wfm").c_str(), &headerOnly).status,
            ConversionStatus::kInputTooShort);
  EXPECT_EQ(ReadWaveFile(dir.file("missing.wfm").c_str(), samples.data(), header), -1);
}

}  // namespace
}  // namespace korvane
