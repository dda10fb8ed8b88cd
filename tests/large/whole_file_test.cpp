// korvane-convert --whole on a sparse file of more than 4 GiB of samples
// (over 2^31 rows): its table, read from a pipe and never stored, has every
// row, and its first and last rows are those the row formatter makes for
// the same samples. Takes a minute or two: scripts/test.sh runs it apart from
// the quick suites.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "conversion/input/derived_quantities.h"
#include "conversion/job/local_clock.h"
#include "conversion/table/table_rows.h"
#include "conversion/input/wave_header.h"
#include "tests/test_support.h"
#include "tools/wave_file_builder.h"

namespace korvane {
namespace {

using testing::ReadWholeFile;
using testing::SameRows;
using testing::ScratchDir;

// 2^31 + 4096 rows of 16-bit samples: 4 GiB and 8 KiB of them.
constexpr std::int64_t kRows = (std::int64_t{1} << 31) + 4096;
constexpr std::int64_t kRowsCompared = 3000;  // at either end

// Nonzero samples at the start and near the end; zeros (holes) between.
std::int16_t SampleAt(std::int64_t row) {
  if (row < kRowsCompared || row >= kRows - kRowsCompared) {
    return static_cast<std::int16_t>((row * 7919) % 65536 - 32768);
  }
  return 0;
}

void WriteSamples(std::fstream& file, std::int64_t first, std::int64_t last) {
  std::vector<char> bytes;
  for (std::int64_t row = first; row < last; ++row) {
    const auto sample = static_cast<std::uint16_t>(SampleAt(row));
    bytes.push_back(static_cast<char>(sample & 0xff));
    bytes.push_back(static_cast<char>(sample >> 8));
  }
  file.seekp(static_cast<std::streamoff>(kHeaderSize + 2 * first));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The rows first..last-1 of the table as the formatter makes them; the
// title row too when first is 0.
std::string FormattedRows(const DerivedQuantities& quantities, const LocalDateTime& now,
                          std::int64_t first, std::int64_t last) {
  std::vector<unsigned char> samples;
  for (std::int64_t row = first; row < last; ++row) {
    const auto sample = static_cast<std::uint16_t>(SampleAt(row));
    samples.push_back(static_cast<unsigned char>(sample & 0xff));
    samples.push_back(static_cast<unsigned char>(sample >> 8));
  }
  const TableRowFormatter formatter(quantities, nullptr, kRows, now);
  std::vector<char> text(TableRowFormatter::kMaxTitleRowLength +
                         static_cast<std::size_t>(last - first) * TableRowFormatter::kMaxRowLength);
  char* out = text.data();
  if (first == 0) out = formatter.AppendTitleRow(out);
  out = formatter.AppendRows(first, last, samples.data(), out);
  return std::string(text.data(), out);
}

// "GenTime,2026-12-14 18:03," gives that minute.
LocalDateTime GenTimeOf(const std::string& table) {
  LocalDateTime now;
  const std::size_t at = table.find("GenTime,");
  if (at != std::string::npos) {
    std::sscanf(table.c_str() + at + 8, "%d-%d-%d %d:%d", &now.year, &now.month, &now.day,
                &now.hour, &now.minute);
  }
  return now;
}

TEST(WholeFile, TableOfMoreThanFourGibibytesOfSamplesHasEveryRow) {
  ScratchDir dir;
  const std::string input = dir.file("long.wfm");
  const WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
  {
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(wave.bytes().data()), kHeaderSize);
    std::filesystem::resize_file(input, kHeaderSize + 2 * kRows);
    std::fstream file(input, std::ios::in | std::ios::out | std::ios::binary);
    WriteSamples(file, 0, kRowsCompared);
    WriteSamples(file, kRows - kRowsCompared, kRows);
  }

  const std::string command = std::string("'") + KORVANE_CLI_PATH + "' --whole -q '" + input +
                              "' -o /dev/stdout 2>'" + dir.file("err.txt") + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  // A larger pipe than the default 64 KiB: fewer switches between the two
  // processes (a hint; the kernel may refuse).
  ::fcntl(::fileno(pipe), F_SETPIPE_SZ, 1 << 20);
  // The head of the table and its last two chunks are kept; rows are
  // counted.
  const std::size_t kChunk = 1 << 20;
  std::string head;
  std::vector<char> previous(kChunk);
  std::vector<char> current(kChunk);
  std::size_t previousSize = 0;  // the last chunk read
  std::size_t olderSize = 0;     // the one before it, now in current
  std::int64_t newlines = 0;
  std::int64_t bytes = 0;
  for (;;) {
    const std::size_t got = std::fread(current.data(), 1, kChunk, pipe);
    if (got == 0) break;
    bytes += static_cast<std::int64_t>(got);
    const char* end = current.data() + got;
    for (const char* p = current.data();
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));
         ++p) {
      ++newlines;
    }
    if (head.empty()) head.assign(current.data(), got);
    std::swap(previous, current);
    olderSize = previousSize;
    previousSize = got;
  }
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadWholeFile(dir.file("err.txt")), "");
  EXPECT_EQ(newlines, kRows + 1);  // and the title row
  std::printf("table: %lld rows, %lld bytes\n", static_cast<long long>(newlines - 1),
              static_cast<long long>(bytes));

  WaveHeader header;
  std::memcpy(header.bytes, wave.bytes().data(), kHeaderSize);
  const DerivedQuantities quantities = ComputeDerivedQuantities(header);
  const LocalDateTime now = GenTimeOf(head);
  const std::string first = FormattedRows(quantities, now, 0, kRowsCompared);
  EXPECT_TRUE(SameRows(head.substr(0, first.size()), first));
  const std::string last = FormattedRows(quantities, now, kRows - kRowsCompared, kRows);
  // The last chunk may be short: the tail is what the last two chunks hold.
  const std::string tail =
      std::string(current.data(), olderSize) + std::string(previous.data(), previousSize);
  ASSERT_GT(tail.size(), last.size());
  EXPECT_TRUE(SameRows(tail.substr(tail.size() - last.size()), last));
  // The row before the compared ones ends just before them.
  EXPECT_EQ(tail[tail.size() - last.size() - 1], '\n');
}

}  // namespace
}  // namespace korvane
