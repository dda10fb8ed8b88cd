// The input as the conversion streams it: the sample byte limit and --whole's
// unlimited reading, files that shrink or grow while they are read, and read
// errors part-way, which must roll the output back like write errors.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "conversion/pipeline/convert.h"
#include "conversion/output/plain_csv_writer.h"
#include "conversion/input/sample_blocks.h"
#include "conversion/job/wave_input.h"
#include "conversion/input/wave_reader.h"
#include "tests/test_support.h"
#include "tools/wave_file_builder.h"
#ifdef KORVANE_HAVE_EXPORTS
#include "export/mat_level5_writer.h"
#include "export/npz_archive_writer.h"
#include "export/sigrok_session_writer.h"
#include "export/wav_file_writer.h"
#endif
#ifdef KORVANE_HAVE_MAT73
#include "export/mat_file_writer.h"
#endif

namespace korvane {
namespace {

using testing::FileExists;
using testing::FixedClock;
using testing::ReadWholeFile;
using testing::SameRows;
using testing::ScratchDir;
using testing::WriteWholeFile;

// 200000 samples: the table's blocks of 32768 rows make seven reads of
// samples after the one of the header.
constexpr int kSamples = 200000;

std::string Wave(int count) {
  WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
  for (std::int64_t i = 0; i < count; ++i) {
    wave.add16(static_cast<std::int16_t>((i * 7919) % 4001 - 2000));
  }
  return wave.str();
}

// A real input that does something to its file, or fails, at one read.
struct InputPlan {
  int reads = 0;
  int actAt = -1;  // the Read call (0: the header's) before which to act
  std::function<void()> act;
  int failWith = 0;  // returned by that call instead of reading
};
InputPlan g_input;

class PlannedInput final : public WaveInput {
 public:
  explicit PlannedInput(std::unique_ptr<WaveInput> real) : real_(std::move(real)) {}
  int Read(unsigned char* out, std::size_t size, std::size_t* got) override {
    if (g_input.reads++ == g_input.actAt) {
      if (g_input.act) g_input.act();
      if (g_input.failWith != 0) {
        *got = 0;
        return g_input.failWith;
      }
    }
    return real_->Read(out, size, got);
  }
  int Seek(std::int64_t offset) override { return real_->Seek(offset); }
  std::int64_t Size() override { return real_->Size(); }

 private:
  std::unique_ptr<WaveInput> real_;
};

std::unique_ptr<WaveInput> OpenPlanned(const char* path, int* error) {
  std::unique_ptr<WaveInput> real = OpenFileWaveInput(path, error);
  if (!real) return nullptr;
  return std::make_unique<PlannedInput>(std::move(real));
}

// A stream without end: the header of a 16-bit wave, then zeros, its size
// unknown. It sets g_stopEndless at its read number g_stopAt (-1: never).
std::atomic<bool> g_stopEndless{false};
int g_stopAt = -1;

class EndlessInput final : public WaveInput {
 public:
  int Read(unsigned char* out, std::size_t size, std::size_t* got) override {
    if (reads_++ == g_stopAt) g_stopEndless = true;
    for (std::size_t i = 0; i < size; ++i, ++position_) {
      out[i] = position_ < header_.size() ? static_cast<unsigned char>(header_[position_]) : 0;
    }
    *got = size;
    return 0;
  }
  int Seek(std::int64_t) override { return ESPIPE; }
  std::int64_t Size() override { return -1; }

 private:
  const std::string header_ = Wave(0);
  std::size_t position_ = 0;
  int reads_ = 0;
};

std::unique_ptr<WaveInput> OpenEndless(const char*, int*) {
  return std::make_unique<EndlessInput>();
}

enum class Format { kTable, kPlainCsv, kSummary };

const char* NameOf(Format format) {
  return format == Format::kTable ? ", table" : format == Format::kPlainCsv ? ", csv" : ", summary";
}

ConversionResult Convert(const std::string& input, const std::string& output, Format format,
                         ConversionOptions options) {
  options.clock = &FixedClock;
  if (format == Format::kTable) {
    return ConvertWaveFileDetailed(input.c_str(), output.c_str(), options);
  }
  // Summaries of 7 samples or so: buckets straddle the blocks of samples.
  const std::int64_t maxRows = format == Format::kSummary ? 30000 : 0;
  return ConvertWaveFileWith(
      input.c_str(), output.c_str(),
      [maxRows](const WaveRecord& record, const char* path,
                const ConversionOptions& writerOptions) {
        return WritePlainCsvRecord(record, path, maxRows, writerOptions);
      },
      options);
}

// The table of the first sampleBytes sample bytes of wave, converted alone.
std::string TableOfPrefix(const std::string& wave, std::int64_t sampleBytes, Format format) {
  ScratchDir dir;
  WriteWholeFile(dir.file("prefix.wfm"), wave.substr(0, kHeaderSize + sampleBytes));
  Convert(dir.file("prefix.wfm"), dir.file("prefix.csv"), format, {});
  return ReadWholeFile(dir.file("prefix.csv"));
}

TEST(StreamedInput, SampleByteLimitCutsTheTableAndNoLimitReadsAll) {
  const std::string wave = Wave(kSamples);
  const std::int64_t area = 2 * kSamples;
  struct Case {
    std::int64_t limit;
    std::int64_t expectedBytes;
    bool truncated;
  };
  const Case cases[] = {
      {2, 2, true},
      {65537, 65537, true},  // a partial sample at the limit is left out of the rows
      {2 * 32768, 2 * 32768, true},
      {area - 2, area - 2, true},
      {area, area, false},
      {kNoSampleByteLimit, area, false},
  };
  ScratchDir dir;
  WriteWholeFile(dir.file("in.wfm"), wave);
  for (const Format format : {Format::kTable, Format::kPlainCsv, Format::kSummary}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.limit) + NameOf(format));
      std::filesystem::remove(dir.file("out.csv"));
      ConversionOptions options;
      options.sampleByteLimit = c.limit;
      const ConversionResult result =
          Convert(dir.file("in.wfm"), dir.file("out.csv"), format, options);
      ASSERT_TRUE(result.ok());
      EXPECT_EQ(result.sampleBytesRead, c.expectedBytes);
      EXPECT_EQ(result.samplesTruncated, c.truncated);
      if (format != Format::kSummary) {
        EXPECT_EQ(result.rowsWritten, c.expectedBytes / 2);
      }
      EXPECT_FALSE(result.inputResized);
      EXPECT_TRUE(SameRows(ReadWholeFile(dir.file("out.csv")),
                           TableOfPrefix(wave, c.expectedBytes / 2 * 2, format)));
    }
  }
}

TEST(StreamedInput, FileThatShrinksIsConvertedAsFarAsItWasRead) {
  // The file is cut (really, on the disk) just before the read of a later
  // block: the table ends with the last whole sample that was read.
  const std::string wave = Wave(kSamples);
  struct Case {
    const char* name;
    int cutBeforeRead;
    std::int64_t cutToSampleBytes;
  };
  const Case cases[] = {
      {"inside the block being read", 3, 2 * 70000},
      {"at the start of that block", 3, 2 * 65536},
      {"inside a sample", 3, 2 * 70000 + 1},
      {"inside the last block", 7, 2 * 199990},
      {"to the header alone", 1, 0},
      {"into an earlier block", 4, 2 * 40000},  // its rows were read before the cut
  };
  for (const Format format : {Format::kTable, Format::kPlainCsv}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + std::string(NameOf(format)));
      ScratchDir dir;
      const std::string input = dir.file("in.wfm");
      WriteWholeFile(input, wave);
      const std::int64_t cutSize = static_cast<std::int64_t>(kHeaderSize) + c.cutToSampleBytes;
      g_input = InputPlan{};
      g_input.actAt = c.cutBeforeRead;
      g_input.act = [&] { std::filesystem::resize_file(input, cutSize); };
      ConversionOptions options;
      options.openInput = &OpenPlanned;
      const ConversionResult result = Convert(input, dir.file("out.csv"), format, options);
      ASSERT_TRUE(result.ok());
      EXPECT_TRUE(result.inputResized);
      EXPECT_EQ(result.inputBytes, static_cast<std::int64_t>(wave.size()));
      EXPECT_EQ(result.inputBytesAtEnd, cutSize);
      // What reached the table is what was read: whole blocks before the
      // cut, then the rest of the file as cut.
      const std::int64_t readBefore = 2 * 32768 * (c.cutBeforeRead - 1);
      const std::int64_t converted =
          c.cutToSampleBytes > readBefore ? c.cutToSampleBytes : readBefore;
      EXPECT_EQ(result.sampleBytesRead, converted);
      EXPECT_EQ(result.rowsWritten, converted / 2);
      std::string expected = TableOfPrefix(wave, converted > 0 ? converted / 2 * 2 : 2, format);
      if (converted == 0) expected.erase(expected.find('\n') + 1);  // the title row alone
      EXPECT_TRUE(SameRows(ReadWholeFile(dir.file("out.csv")), expected));
    }
  }
}

#ifdef KORVANE_HAVE_EXPORTS
// The binary exports written front to back give the sample count (an
// array's shape, the settings) before the samples: from a file that shrinks
// they fail, saying so, and leave nothing. The MAT 7.3 file, whose columns
// HDF5 can shorten, and the wav file, whose sizes libsndfile writes at the
// end, hold what was read, as the tables do.
TEST(StreamedInput, FileThatShrinksFailsTheExportsThatGaveTheirSizesFirst) {
  // Two million samples: the exports read blocks of up to 512 KiB.
  constexpr std::int64_t kCount = 2000000;
  const std::string wave = Wave(static_cast<int>(kCount));
  const struct {
    const char* name;
    RecordWriterFunction writer;
    bool holdsWhatWasRead;
  } cases[] = {
      {"npz", &WriteNpzArchive, false},
      {"sr", &WriteSigrokSession, false},
      {"mat Level 5", &WriteMatLevel5File, false},
      {"wav", &WriteWavFile, true},
#ifdef KORVANE_HAVE_MAT73
      {"MAT 7.3", &WriteMatFile, true},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string input = dir.file("in.wfm");
    WriteWholeFile(input, wave);
    const std::int64_t cutSize = static_cast<std::int64_t>(kHeaderSize) + 600000;
    g_input = InputPlan{};
    g_input.actAt = 2;
    g_input.act = [&] { std::filesystem::resize_file(input, cutSize); };
    ConversionOptions options;
    options.openInput = &OpenPlanned;
    options.clock = &FixedClock;
    const std::string output = dir.file("out");
    const ConversionResult result =
        ConvertWaveFileWith(input.c_str(), output.c_str(), c.writer, options);
    EXPECT_TRUE(result.inputResized);
    EXPECT_EQ(result.inputBytes, static_cast<std::int64_t>(wave.size()));
    EXPECT_EQ(result.inputBytesAtEnd, cutSize);
    if (c.holdsWhatWasRead) {
      ASSERT_TRUE(result.ok()) << static_cast<int>(result.status);
      EXPECT_EQ(result.sampleBytesRead, 600000);
      EXPECT_EQ(result.rowsWritten, result.sampleBytesRead / 2);
      EXPECT_TRUE(FileExists(output));
    } else {
      EXPECT_EQ(result.status, ConversionStatus::kInputShrank);
      EXPECT_EQ(result.systemError, 0);
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                              std::filesystem::directory_iterator()),
                1)
          << "the failed export left a file";
    }
  }
}
#endif

TEST(StreamedInput, FileThatGrowsKeepsItsFirstLengthWithAWarning) {
  const std::string wave = Wave(kSamples);
  ScratchDir dir;
  const std::string input = dir.file("in.wfm");
  WriteWholeFile(input, wave);
  const std::string expected = TableOfPrefix(wave, 2 * kSamples, Format::kTable);
  g_input = InputPlan{};
  g_input.actAt = 2;
  g_input.act = [&] {
    std::ofstream(input, std::ios::binary | std::ios::app) << std::string(1000, '\x11');
  };
  ConversionOptions options;
  options.openInput = &OpenPlanned;
  const ConversionResult result = Convert(input, dir.file("out.csv"), Format::kTable, options);
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result.inputResized);
  EXPECT_EQ(result.inputBytesAtEnd, static_cast<std::int64_t>(wave.size()) + 1000);
  EXPECT_EQ(result.sampleBytesRead, 2 * kSamples);
  EXPECT_EQ(result.rowsWritten, kSamples);
  EXPECT_TRUE(SameRows(ReadWholeFile(dir.file("out.csv")), expected));
}

// A file on a network share that went away (Windows has no ESTALE).
#ifdef ESTALE
constexpr int kStaleFile = ESTALE;
#else
constexpr int kStaleFile = ENXIO;
#endif

TEST(StreamedInput, ReadErrorPartWayFailsWithItsReasonAndRestoresTheOutput) {
  const struct {
    int failingRead;
    int error;
  } cases[] = {{1, EIO}, {4, kStaleFile}, {7, ENOENT}};
  ScratchDir dir;
  WriteWholeFile(dir.file("in.wfm"), Wave(kSamples));
  for (const Format format : {Format::kTable, Format::kPlainCsv}) {
    for (const auto& c : cases) {
      for (bool outputExists : {false, true}) {
        SCOPED_TRACE("read " + std::to_string(c.failingRead) + ", error " +
                     std::to_string(c.error) + (outputExists ? ", existing output" : ""));
        std::filesystem::remove(dir.file("out.csv"));
        if (outputExists) WriteWholeFile(dir.file("out.csv"), "earlier table\n");
        g_input = InputPlan{};
        g_input.actAt = c.failingRead;
        g_input.failWith = c.error;
        ConversionOptions options;
        options.openInput = &OpenPlanned;
        const ConversionResult result =
            Convert(dir.file("in.wfm"), dir.file("out.csv"), format, options);
        EXPECT_EQ(result.status, ConversionStatus::kInputReadFailed);
        EXPECT_EQ(result.systemError, c.error);
        EXPECT_EQ(result.bytesWritten, 0);
        EXPECT_EQ(FileExists(dir.file("out.csv")), outputExists);
        if (outputExists) {
          EXPECT_EQ(ReadWholeFile(dir.file("out.csv")), "earlier table\n");
        }
        EXPECT_LT(ConversionProgress.load(), 100);
      }
    }
  }
}

// An endless stream is read as far as the limit and a byte more, which tells
// that more followed but not how much (inputBytes -1); without a limit,
// until the caller cancels.
TEST(StreamedInput, EndlessStreamIsReadNoFurtherThanTheLimit) {
  for (const StreamHandling streams :
       {StreamHandling::kCountFirst, StreamHandling::kReadAsItComes}) {
    SCOPED_TRACE(streams == StreamHandling::kCountFirst ? "counted first" : "read as it comes");
    WaveRecord record;
    const ConversionResult opened = OpenWave("endless", 4096, &OpenEndless, &record, streams);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened.inputBytes, -1);
    EXPECT_EQ(opened.sampleBytesRead, 4096);
    EXPECT_EQ(record.samples.count, 2048);
    if (streams == StreamHandling::kCountFirst) {
      EXPECT_TRUE(opened.samplesTruncated);
    }
  }
  g_stopEndless = false;
  g_stopAt = 20;
  WaveRecord record;
  EXPECT_EQ(OpenWave("endless", kNoSampleByteLimit, &OpenEndless, &record,
                     StreamHandling::kCountFirst, &g_stopEndless)
                .status,
            ConversionStatus::kCancelled);
  g_stopAt = -1;
#ifndef _WIN32
  // The header alone (--info): /dev/zero is such a stream.
  const ConversionResult measured = LoadWaveHeader("/dev/zero", &record, 4096);
  ASSERT_TRUE(measured.ok());
  EXPECT_EQ(measured.inputBytes, -1);
  EXPECT_EQ(measured.sampleBytesRead, 4096);
  EXPECT_TRUE(measured.samplesTruncated);
  std::atomic<bool> cancelled{true};
  EXPECT_EQ(LoadWaveHeader("/dev/zero", &record, kNoSampleByteLimit, nullptr, &cancelled).status,
            ConversionStatus::kCancelled);
#endif
}

TEST(StreamedInput, SampleBlocksOfAnOpenFileAreItsBytesInOrder) {
  const std::string wave = Wave(1000);
  ScratchDir dir;
  WriteWholeFile(dir.file("in.wfm"), wave + "\x7f");  // and a partial sample
  for (const std::int64_t perBlock : {1, 7, 999, 1000, 4096}) {
    SCOPED_TRACE(perBlock);
    WaveRecord record;
    ASSERT_TRUE(OpenWave(dir.file("in.wfm").c_str(), kNoSampleByteLimit, nullptr, &record).ok());
    for (int pass = 0; pass < 2; ++pass) {  // a second pass starts over
      std::string visited;
      std::int64_t expectedFirst = 0;
      const ConversionResult result =
          VisitSampleBlocks(record, perBlock, [&](std::int64_t first, const SampleView& block) {
            EXPECT_EQ(first, expectedFirst);
            EXPECT_LE(block.count, perBlock);
            expectedFirst += block.count;
            visited.append(reinterpret_cast<const char*>(block.bytes),
                           static_cast<std::size_t>(block.count * block.width));
            return ConversionResult{};
          });
      ASSERT_TRUE(result.ok());
      EXPECT_EQ(result.sampleBytesRead, 2000);
      EXPECT_TRUE(testing::SameBytes(visited, wave.substr(kHeaderSize))) << "pass " << pass;
    }
  }
  // A failing read ends the walk with its reason.
  g_input = InputPlan{};
  g_input.actAt = 3;
  g_input.failWith = EIO;
  WaveRecord record;
  ASSERT_TRUE(OpenWave(dir.file("in.wfm").c_str(), kNoSampleByteLimit, &OpenPlanned, &record).ok());
  int visits = 0;
  const ConversionResult failed =
      VisitSampleBlocks(record, 100, [&](std::int64_t, const SampleView&) {
        ++visits;
        return ConversionResult{};
      });
  EXPECT_EQ(failed.status, ConversionStatus::kInputReadFailed);
  EXPECT_EQ(failed.systemError, EIO);
  EXPECT_EQ(visits, 2);
}

}  // namespace
}  // namespace korvane
