/*
 * Supplies the legacy CSV table to WriteRecord as blocks of text. CsvTableFormat gives the block
 * sizes and fills each block through TableRowFormatter; WriteCsvTableRecord fixes the date and
 * time before the first row, so all blocks share one.
 */
#include "conversion/csv_table_writer.h"

#include <cstring>

#include "conversion/record_writer.h"
#include "conversion/table_rows.h"

namespace korvane {

namespace {

// Rows per output block: about 1 MiB of text per write.
constexpr std::int64_t kRowsPerBlock = 32768;

class CsvTableFormat final : public RecordFormat {
 public:
  CsvTableFormat(const WaveRecord& record, const LocalDateTime& now)
      : rows_(record.quantities, record.samples.bytes, record.samples.count, now) {}

  BlockLayout layout() const override {
    BlockLayout layout;
    layout.rowCount = rows_.rowCount();
    layout.rowsPerBlock = kRowsPerBlock;
    const std::int64_t rowsInBlock =
        layout.rowCount < kRowsPerBlock ? layout.rowCount : kRowsPerBlock;
    // The worst case, that of block 0, which also carries the title. A table of 100 rows reserves
    // room for 100 sample rows, one of 70000 for 32768.
    layout.blockCapacity =
        TableRowFormatter::kMaxTitleRowLength +
        TableRowFormatter::kLabelledRows * TableRowFormatter::kMaxRowLength +
        static_cast<std::size_t>(rowsInBlock) * TableRowFormatter::kMaxSampleRowLength;
    return layout;
  }

  // Returns the end of the text written. The rows follow from index alone: with 70000 rows, block
  // 2 covers 65536 up to, but not including, 70000.
  char* FormatBlock(std::int64_t index, char* out) const override {
    if (index == 0) out = rows_.AppendTitleRow(out);
    const std::int64_t first = index * kRowsPerBlock;
    const std::int64_t rowCount = rows_.rowCount();
    const std::int64_t last = first + kRowsPerBlock < rowCount ? first + kRowsPerBlock : rowCount;
    return rows_.AppendRows(first, last, out);
  }

 private:
  TableRowFormatter rows_;
};

}  // namespace

ConversionResult WriteCsvTableRecord(const WaveRecord& record, const char* outputPath,
                                     const ConversionOptions& options) {
  LocalDateTime now;
  if (record.samples.count > 0) {
    const LocalClock clock = options.clock != nullptr ? options.clock : &ReadSystemLocalClock;
    // A clock that fails does not stop the table; the reset discards anything it had partly filled
    // in.
    if (!clock(&now)) now = LocalDateTime{};
  }
  const CsvTableFormat table(record, now);
  return WriteRecord(table, outputPath, options);
}

}  // namespace korvane

bool WriteCsvTable(const char* outputPath, const unsigned char* samples,
                   const unsigned char* header, std::int64_t byteCount) {
  korvane::WaveHeader wave;
  // header must point to at least kHeaderSize readable bytes.
  std::memcpy(wave.bytes, header, korvane::kHeaderSize);
  return korvane::WriteCsvTableRecord(korvane::MakeWaveRecord(wave, samples, byteCount), outputPath,
                                      korvane::ConversionOptions{})
      .ok();
}
