/*
 * Lays a wave record out as CSV in blocks of rows and leaves the writing to WriteRecord. The
 * format object states the block sizes, then fills a block whose place in the table follows from
 * its index alone. WriteCsvTable wraps raw header and sample bytes in a record and reduces the
 * result to a bool.
 */
#include "conversion/output/csv_table_writer.h"

#include <cstring>

#include "conversion/output/record_writer.h"
#include "conversion/table/table_rows.h"

namespace korvane {

namespace {

// Rows per output block: about 1 MiB of text per write.
constexpr std::int64_t kRowsPerBlock = 32768;

class CsvTableFormat final : public RecordFormat {
 public:
  CsvTableFormat(const WaveRecord& record, const LocalDateTime& now)
      : rows_(record.quantities, nullptr, record.samples.count, now) {
    rows_.KeepTimesFrom(record.window.first);
  }

  BlockLayout layout() const override {
    BlockLayout layout;
    layout.sampleCount = rows_.rowCount();
    layout.samplesPerBlock = kRowsPerBlock;
    const std::int64_t rowsInBlock =
        layout.sampleCount < kRowsPerBlock ? layout.sampleCount : kRowsPerBlock;
    // Room for the longest block. The title is counted for each block although it goes only into
    // block 0, because one capacity serves them all.
    layout.blockCapacity =
        TableRowFormatter::kMaxTitleRowLength +
        TableRowFormatter::kLabelledRows * TableRowFormatter::kMaxRowLength +
        static_cast<std::size_t>(rowsInBlock) * TableRowFormatter::kMaxSampleRowLength;
    return layout;
  }

  char* FormatBlock(std::int64_t index, const SampleView& samples, char* out) const override {
    if (index == 0) out = rows_.AppendTitleRow(out);
    // Block 2 starts at row 65536; samples.count sets the end, so a short last block needs no
    // special case.
    const std::int64_t first = index * kRowsPerBlock;
    return rows_.AppendRows(first, first + samples.count, samples.bytes, out);
  }

 private:
  TableRowFormatter rows_;
};

}  // namespace

ConversionResult WriteCsvTableRecord(const WaveRecord& record, const char* outputPath,
                                     const ConversionOptions& options) {
  // With no samples the clock is not read and now keeps its default.
  LocalDateTime now;
  if (record.samples.count > 0) {
    const LocalClock clock = options.clock != nullptr ? options.clock : &ReadSystemLocalClock;
    // Discards whatever a failed clock left in now.
    if (!clock(&now)) now = LocalDateTime{};
  }
  const CsvTableFormat table(record, now);
  return WriteRecord(record, table, outputPath, options);
}

}  // namespace korvane

bool WriteCsvTable(const char* outputPath, const unsigned char* samples,
                   const unsigned char* header, std::int64_t byteCount) {
  korvane::WaveHeader wave;
  std::memcpy(wave.bytes, header, korvane::kHeaderSize);
  return korvane::WriteCsvTableRecord(korvane::MakeWaveRecord(wave, samples, byteCount), outputPath,
                                      korvane::ConversionOptions{})
      .ok();
}
