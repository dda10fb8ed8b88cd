// Whole tables from small fixture headers, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/pipeline/convert.h"
#include "conversion/output/csv_table_writer.h"
#include "conversion/input/derived_quantities.h"
#include "conversion/number_text/number_format.h"
#include "conversion/table/table_rows.h"
#include "tests/fast_path_backends.h"
#include "tests/test_support.h"
#include "tools/wave_file_builder.h"

namespace korvane {
namespace {

using testing::FixedClock;
using testing::ReadWholeFile;
using testing::SameRows;
using testing::ScratchDir;
using testing::WriteWholeFile;

// The worked example with thirteen samples: the twelve labelled rows and one
// plain row.
const char* const kWorkedExampleRows[] = {
    "GenTime,2024-05-06 14:07,,0.000000e+000,1.000000e+001,\n",
    "FileName,,,1.000000e-005,-5.000000e+000,\n",
    "Record Length,1000.000000 Points,,2.000000e-005,3.000000e-001,\n",
    "Sample Interval,1.000000e-006 s,,3.000000e-005,0.000000e+000,\n",
    "Trigger Time,1.234500e-009 S,,4.000000e-005,1.000000e-001,\n",
    "Source,CH2,,5.000000e-005,2.000000e-001,\n",
    "Vertical Units,V/grid,,6.000000e-005,3.000000e-001,\n",
    "Vertical Scale,5.000000e+000,,7.000000e-005,4.000000e-001,\n",
    "Vertical Offset,0.000000e+000,,8.000000e-005,5.000000e-001,\n",
    "Horizontal Units,s/grid,,9.000000e-005,6.000000e-001,\n",
    "Horizontal Scale,1.000000e-003,,1.000000e-004,7.000000e-001,\n",
    "Probe Atten,1.000000e+001,,1.100000e-004,8.000000e-001,\n",
    ",,,1.200000e-004,9.000000e-001,\n",
};
const std::int16_t kWorkedExampleSamples[] = {100, -50, 3, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
const std::string kVoltTitle = "ProID,Info,,time,Vol.,\n";

std::string ExpectedTable(int rows) {
  std::string table = kVoltTitle;
  for (int i = 0; i < rows; ++i) table += kWorkedExampleRows[i];
  return table;
}

// Converts the file bytes and returns what was appended to a new output.
std::string ConvertBytes(const std::string& waveBytes, bool* ok = nullptr) {
  ScratchDir dir;
  WriteWholeFile(dir.file("in.wfm"), waveBytes);
  ConversionOptions options;
  options.clock = &FixedClock;
  const ConversionResult result =
      ConvertWaveFileDetailed(dir.file("in.wfm").c_str(), dir.file("out.csv").c_str(), options);
  if (ok != nullptr) *ok = result.ok();
  return ReadWholeFile(dir.file("out.csv"));
}

WaveFileBuilder WorkedExampleWith(int samples) {
  WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
  for (int i = 0; i < samples; ++i) wave.add16(kWorkedExampleSamples[i]);
  return wave;
}

TEST(CsvTable, RowCountsFromOneToThirteen) {
  for (int rows : {1, 2, 3, 11, 12, 13}) {
    SCOPED_TRACE(rows);
    bool ok = false;
    EXPECT_EQ(ConvertBytes(WorkedExampleWith(rows).str(), &ok), ExpectedTable(rows));
    EXPECT_TRUE(ok);
    EXPECT_EQ(ConversionProgress.load(), 100);
  }
}

TEST(CsvTable, PartialSamplesAreDropped) {
  // One byte: no whole sample, the title row alone, still a success.
  bool ok = false;
  EXPECT_EQ(ConvertBytes(WaveFileBuilder::WorkedExample().addBytes("\x01").str(), &ok), kVoltTitle);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ConversionProgress.load(), 100);
  // Three bytes: one sample and a dropped trailing byte.
  EXPECT_EQ(ConvertBytes(WorkedExampleWith(1).addBytes("\x7f").str()), ExpectedTable(1));
  EXPECT_EQ(ConvertBytes(WorkedExampleWith(13).addBytes("\x7f").str()), ExpectedTable(13));
}

TEST(CsvTable, SampleBitsOtherThan32MeanSixteen) {
  for (int bits : {16, 0, 8, 31, 33, -32}) {
    SCOPED_TRACE(bits);
    EXPECT_EQ(ConvertBytes(WorkedExampleWith(3).sampleBits(bits).str()), ExpectedTable(3));
  }
}

TEST(CsvTable, ThirtyTwoBitSamplesPassThroughFloat) {
  // amplitudeStep 1.0: the amplitude is the sample rounded to float. 134217751
  // becomes 134217744 in float, so it prints ...177, not ...178.
  WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
  wave.probeAtten(1.0f).verticalScale(50.0).sampleBits(32);
  wave.add32(134217751).add32(-7).add32(16777217).addBytes("\x01\x02\x03");
  EXPECT_EQ(ConvertBytes(wave.str()),
            kVoltTitle +
                "GenTime,2024-05-06 14:07,,0.000000e+000,1.342177e+008,\n"
                "FileName,,,1.000000e-005,-7.000000e+000,\n"
                "Record Length,1000.000000 Points,,2.000000e-005,1.677722e+007,\n");
}

TEST(CsvTable, CurrentUnknownSourceAndNegativeScale) {
  WaveFileBuilder wave = WorkedExampleWith(12);
  wave.quantityKind(2).sourceCode(7).verticalScale(-0.5).verticalOffset(-3);
  const std::string table = ConvertBytes(wave.str());
  EXPECT_EQ(table.substr(0, table.find('\n') + 1), "ProID,Info,,time,Cur.,\n");
  EXPECT_NE(table.find("\nSource,,,5.000000e-005,-2.000000e-001,\n"), std::string::npos);
  EXPECT_NE(table.find("\nVertical Units,A/grid,,"), std::string::npos);
  EXPECT_NE(table.find("\nVertical Scale,-5.000000e+000,,"), std::string::npos);
  EXPECT_NE(table.find("\nVertical Offset,-3.000000e+000,,"), std::string::npos);
  // A zero sample times a negative step is a negative zero, and keeps its sign.
  EXPECT_NE(table.find("\nSample Interval,1.000000e-006 s,,3.000000e-005,-0.000000e+000,\n"),
            std::string::npos);
}

TEST(CsvTable, DegenerateHeaderPrintsLegacyMarkers) {
  // recordLength 0 makes the time step infinite (row 0: 0 x inf, the default
  // NaN); sampleRate 0 an infinite interval; a missing clock its placeholders.
  WaveFileBuilder wave = WorkedExampleWith(4);
  wave.recordLength(0).sampleRate(0.0);
  ScratchDir dir;
  WriteWholeFile(dir.file("in.wfm"), wave.str());
  ConversionOptions options;
  options.clock = &testing::BrokenClock;
  ASSERT_TRUE(
      ConvertWaveFileDetailed(dir.file("in.wfm").c_str(), dir.file("out.csv").c_str(), options)
          .ok());
  EXPECT_EQ(ReadWholeFile(dir.file("out.csv")),
            kVoltTitle +
                "GenTime,0000-00-00 -1:-1,,-1.#IND00e+000,1.000000e+001,\n"
                "FileName,,,1.#INF00e+000,-5.000000e+000,\n"
                "Record Length,0.000000 Points,,1.#INF00e+000,3.000000e-001,\n"
                "Sample Interval,1.#INF00e+000 s,,1.#INF00e+000,0.000000e+000,\n");
}

TEST(CsvTable, HorizontalScalePrintsItsNaNAsStored) {
  // The one header value printed without arithmetic on it: a signaling NaN
  // must reach the table still signaling, on the 32-bit build too. The time
  // column computed from it holds the quiet NaN of the arithmetic.
  const struct {
    std::uint64_t bits;
    const char* row;
  } cases[] = {
      {0x7FF0000000000001u, "Horizontal Scale,1.#SNAN0e+000,,1.#QNAN0e+000,7.000000e-001,\n"},
      {0xFFF4000000000000u, "Horizontal Scale,-1.#SNAN0e+000,,-1.#QNAN0e+000,7.000000e-001,\n"},
      {0x7FF8000000000000u, "Horizontal Scale,1.#QNAN0e+000,,1.#QNAN0e+000,7.000000e-001,\n"},
      {0xFFF8000000000000u, "Horizontal Scale,-1.#IND00e+000,,-1.#IND00e+000,7.000000e-001,\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // Written as bytes: the builder would take the value as a double.
    std::string wave = WorkedExampleWith(11).str();
    for (int i = 0; i < 8; ++i) wave[104 + i] = static_cast<char>(c.bits >> (8 * i));
    const std::string table = ConvertBytes(wave);
    EXPECT_NE(table.find(std::string("\n") + c.row), std::string::npos) << table;
  }
}

TEST(CsvTable, AppendsAfterExistingContent) {
  ScratchDir dir;
  WriteWholeFile(dir.file("in.wfm"), WorkedExampleWith(3).str());
  WriteWholeFile(dir.file("out.csv"), "earlier content\n");
  ConversionOptions options;
  options.clock = &FixedClock;
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(
        ConvertWaveFileDetailed(dir.file("in.wfm").c_str(), dir.file("out.csv").c_str(), options)
            .ok());
  }
  EXPECT_EQ(ReadWholeFile(dir.file("out.csv")),
            "earlier content\n" + ExpectedTable(3) + ExpectedTable(3));
}

TEST(CsvTable, LongSixteenBitTableMatchesDirectFormatting) {
  // Past 65536 rows the amplitudes come from a table of all 16-bit texts;
  // they must equal the rows formatted one by one.
  WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
  std::vector<std::int16_t> samples;
  for (int i = 0; i < 70000; ++i) {
    samples.push_back(static_cast<std::int16_t>((i * 7919) % 65536 - 32768));
    wave.add16(samples.back());
  }
  const std::string table = ConvertBytes(wave.str());
  WaveFileBuilder shortWave = WaveFileBuilder::WorkedExample();
  for (int i = 0; i < 20000; ++i) shortWave.add16(samples[i]);
  const std::string shortTable = ConvertBytes(shortWave.str());
  EXPECT_TRUE(SameRows(std::string_view(table).substr(0, shortTable.size()), shortTable));
  // Row 65536 holds the most negative sample again.
  EXPECT_NE(table.find("\n,,,6.553600e-001,-3.276800e+003,\n"), std::string::npos);
}

TEST(CsvTable, BlocksFormattedOnThreadsJoinIntoTheSameTable) {
  // 300001 rows of 32-bit samples: many blocks, formatted on worker threads,
  // the last one short. The file must equal the rows formatted in one go.
  constexpr std::int64_t kRows = 300001;
  WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
  wave.sampleBits(32);
  for (std::int64_t i = 0; i < kRows; ++i) wave.add32(static_cast<std::int32_t>(i * 2654435761u));
  const std::string table = ConvertBytes(wave.str());

  WaveHeader header;
  std::memcpy(header.bytes, wave.bytes().data(), kHeaderSize);
  LocalDateTime now;
  FixedClock(&now);
  // In one go with each backend of the batches: the same texts.
  for (const ExponentialBatches* batches : testing::ExponentialBatchBackends()) {
    SCOPED_TRACE(batches->name);
    const TableRowFormatter formatter(ComputeDerivedQuantities(header),
                                      wave.bytes().data() + kHeaderSize, kRows, now, *batches);
    std::vector<char> text(kRows * TableRowFormatter::kMaxRowLength);
    char* end = formatter.AppendRows(0, kRows, formatter.AppendTitleRow(text.data()));
    EXPECT_TRUE(SameRows(
        table, std::string_view(text.data(), static_cast<std::size_t>(end - text.data()))));
  }
}

TEST(CsvTable, TimeColumnSharesTextsOnlyWhereEveryRowPrintsTheSame) {
  // Rows far into a long record print the same time for runs of rows; each
  // row must still print exactly its own i x step.
  // Row 10^8 x 1e-9 crosses a decade, where runs grow tenfold.
  const std::int64_t starts[] = {12, 9999950, 99999500, 134217000};
  // Zero samples for every row up to the last one formatted.
  const std::vector<unsigned char> samples(2 * (134217000 + 1000), 0);
  for (double step : testing::kTimeColumnSteps) {
    for (std::int64_t start : starts) {
      SCOPED_TRACE(std::to_string(step) + " from row " + std::to_string(start));
      DerivedQuantities quantities;
      quantities.timeStep = step;
      std::string expected;
      for (std::int64_t i = start; i < start + 1000; ++i) {
        char number[kMaxExponentialLength];
        expected += ",,,";
        expected.append(number, FormatExponentialExact(static_cast<double>(i) * step, number));
        expected += ",0.000000e+000,\n";
      }
      for (const ExponentialBatches* batches : testing::ExponentialBatchBackends()) {
        SCOPED_TRACE(batches->name);
        const TableRowFormatter formatter(quantities, samples.data(), start + 1000, LocalDateTime{},
                                          *batches);
        std::vector<char> text(1000 * TableRowFormatter::kMaxSampleRowLength);
        const char* end = formatter.AppendRows(start, start + 1000, text.data());
        EXPECT_TRUE(SameRows(
            std::string_view(text.data(), static_cast<std::size_t>(end - text.data())), expected));
      }
    }
  }
}

TEST(CsvTable, DocumentedWriterEntryAppendsTheSameTable) {
  // WriteCsvTable reads this machine's clock: compare all but the date.
  const std::string wave = WorkedExampleWith(13).str();
  const auto* bytes = reinterpret_cast<const unsigned char*>(wave.data());
  ScratchDir dir;
  WriteWholeFile(dir.file("out.csv"), "earlier content\n");
  ASSERT_TRUE(WriteCsvTable(dir.file("out.csv").c_str(), bytes + kHeaderSize, bytes,
                            static_cast<std::int64_t>(wave.size() - kHeaderSize)));
  const std::string written = ReadWholeFile(dir.file("out.csv"));
  const std::string expected = "earlier content\n" + ExpectedTable(13);
  const std::string::size_type afterDate = expected.find(",,0.000000e+000,");
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_EQ(written.substr(0, afterDate - 16), expected.substr(0, afterDate - 16));
  EXPECT_EQ(written.substr(afterDate), expected.substr(afterDate));

  EXPECT_FALSE(
      WriteCsvTable(dir.file("no/such/folder/out.csv").c_str(), bytes + kHeaderSize, bytes, 26));
  EXPECT_FALSE(testing::FileExists(dir.file("no")));
}

}  // namespace
}  // namespace korvane
