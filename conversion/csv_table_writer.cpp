#include "conversion/csv_table_writer.h"

#include <cstring>
#include <memory>
#include <vector>

#include "conversion/convert.h"
#include "conversion/derived_quantities.h"
#include "conversion/table_rows.h"
#include "conversion/wave_header.h"

namespace korvane {

namespace {

// Rows per output block: about 1 MiB of text per write.
constexpr std::int64_t kRowsPerBlock = 32768;

int ProgressAfterRow(std::int64_t rowsDone, std::int64_t rowCount) {
  return static_cast<int>(10 + (90 * rowsDone) / rowCount);
}

}  // namespace

TableWriteResult WriteCsvTableDetailed(const char* outputPath,
                                       const unsigned char* samples,
                                       const unsigned char* headerBytes,
                                       std::int64_t byteCount,
                                       const TableWriterOptions& options) {
  TableWriteResult result;
  WaveHeader header;
  std::memcpy(header.bytes, headerBytes, kHeaderSize);
  const DerivedQuantities quantities = ComputeDerivedQuantities(header);

  const OpenTableOutputFunction open =
      options.openOutput != nullptr ? options.openOutput : &OpenFileTableOutput;
  int error = 0;
  std::unique_ptr<TableOutput> output = open(outputPath, &error);
  if (!output) {
    result.status = TableWriteStatus::kOpenFailed;
    result.systemError = error;
    return result;
  }

  const std::int64_t rowCount = byteCount > 0 ? byteCount / quantities.sampleWidth : 0;
  LocalDateTime now;
  if (rowCount > 0) {
    const LocalClock clock = options.clock != nullptr ? options.clock : &ReadSystemLocalClock;
    if (!clock(&now)) now = LocalDateTime{};
  }
  const TableRowFormatter formatter(quantities, samples, rowCount, now);

  std::vector<char> block(static_cast<std::size_t>(
      (rowCount < kRowsPerBlock ? rowCount + 1 : kRowsPerBlock) *
      TableRowFormatter::kMaxRowLength));
  char* end = formatter.AppendTitleRow(block.data());
  std::int64_t row = 0;
  do {
    const std::int64_t last = row + kRowsPerBlock < rowCount ? row + kRowsPerBlock : rowCount;
    end = formatter.AppendRows(row, last, end);
    const std::size_t size = static_cast<std::size_t>(end - block.data());
    error = output->Write(block.data(), size);
    if (error != 0) break;
    result.bytesWritten += static_cast<std::int64_t>(size);
    row = last;
    if (rowCount > 0) {
      ConversionProgress.store(ProgressAfterRow(row, rowCount), std::memory_order_relaxed);
    }
    end = block.data();
  } while (row < rowCount);

  if (error == 0) {
    ConversionProgress.store(100, std::memory_order_relaxed);
    error = output->Finish();
  }
  if (error != 0) {
    output->Discard();
    result.status = TableWriteStatus::kWriteFailed;
    result.systemError = error;
    result.bytesWritten = 0;
    return result;
  }
  result.rowsWritten = rowCount;
  return result;
}

}  // namespace korvane

bool WriteCsvTable(const char* outputPath, const unsigned char* samples,
                   const unsigned char* header, std::int64_t byteCount) {
  return korvane::WriteCsvTableDetailed(outputPath, samples, header, byteCount).status ==
         korvane::TableWriteStatus::kOk;
}
