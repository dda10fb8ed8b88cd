#include "conversion/csv_table_writer.h"

#include <cstring>
#include <memory>
#include <thread>

#include "conversion/convert.h"
#include "conversion/derived_quantities.h"
#include "conversion/ordered_block_pipeline.h"
#include "conversion/table_rows.h"
#include "conversion/wave_header.h"

namespace korvane {

namespace {

// Rows per output block: about 1 MiB of text per write.
constexpr std::int64_t kRowsPerBlock = 32768;
// Below this many blocks, starting threads costs more than it saves.
constexpr std::int64_t kBlocksWorthThreads = 4;
constexpr int kMaxWorkerThreads = 8;

int ProgressAfterRow(std::int64_t rowsDone, std::int64_t rowCount) {
  return static_cast<int>(10 + (90 * rowsDone) / rowCount);
}

int WorkerThreadsFor(std::int64_t blockCount) {
  if (blockCount < kBlocksWorthThreads) return 0;
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores == 0) return 1;
  return cores > kMaxWorkerThreads ? kMaxWorkerThreads : static_cast<int>(cores);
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

  BlockPipelineSettings pipeline;
  pipeline.blockCount = rowCount == 0 ? 1 : (rowCount + kRowsPerBlock - 1) / kRowsPerBlock;
  const std::int64_t rowsInBlock = rowCount < kRowsPerBlock ? rowCount : kRowsPerBlock;
  pipeline.blockCapacity = TableRowFormatter::kMaxTitleRowLength +
                           TableRowFormatter::kLabelledRows * TableRowFormatter::kMaxRowLength +
                           static_cast<std::size_t>(rowsInBlock) *
                               TableRowFormatter::kMaxSampleRowLength;
  pipeline.workerThreads = WorkerThreadsFor(pipeline.blockCount);

  const auto format = [&](std::int64_t block, char* out) {
    if (block == 0) out = formatter.AppendTitleRow(out);
    const std::int64_t first = block * kRowsPerBlock;
    const std::int64_t last = first + kRowsPerBlock < rowCount ? first + kRowsPerBlock : rowCount;
    return formatter.AppendRows(first, last, out);
  };
  bool cancelled = false;
  const auto write = [&](std::int64_t block, const char* data, std::size_t size) {
    if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed)) {
      cancelled = true;
      return -1;  // any non-zero value stops the pipeline
    }
    const int writeError = output->Write(data, size);
    if (writeError != 0) return writeError;
    result.bytesWritten += static_cast<std::int64_t>(size);
    if (rowCount > 0) {
      const std::int64_t rowsDone =
          (block + 1) * kRowsPerBlock < rowCount ? (block + 1) * kRowsPerBlock : rowCount;
      ConversionProgress.store(ProgressAfterRow(rowsDone, rowCount), std::memory_order_relaxed);
    }
    return 0;
  };
  error = RunOrderedBlockPipeline(pipeline, format, write);

  if (error == 0) {
    ConversionProgress.store(100, std::memory_order_relaxed);
    error = output->Finish();
  }
  if (error != 0) {
    output->Discard();
    result.status = cancelled ? TableWriteStatus::kCancelled : TableWriteStatus::kWriteFailed;
    result.systemError = cancelled ? 0 : error;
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
