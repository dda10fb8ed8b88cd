/*
 * Runs any RecordFormat into an output: it opens the output, asks the format for its layout, and
 * hands the pipeline one callback that formats blocks and one that writes them. The write callback
 * also checks for cancelling, counts bytes and moves the progress. Afterwards the output is either
 * finished or discarded, and the counts in the result follow that outcome.
 */
#include "conversion/record_writer.h"

#include <memory>
#include <thread>

#include "conversion/ordered_block_pipeline.h"
#include "conversion/table_output.h"

namespace korvane {

namespace {

// Below this many blocks, starting threads costs more than it saves.
constexpr std::int64_t kBlocksWorthThreads = 4;
constexpr int kMaxWorkerThreads = 8;

// Integer arithmetic from 10 to 100: 32768 of 100000 rows gives 10 + 29 = 39. rowCount must not be
// 0.
int ProgressAfterRow(std::int64_t rowsDone, std::int64_t rowCount) {
  return static_cast<int>(10 + (90 * rowsDone) / rowCount);
}

int WorkerThreadsFor(std::int64_t blockCount) {
  if (blockCount < kBlocksWorthThreads) return 0;
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency returns 0 when the number is unknown; one worker is used then.
  if (cores == 0) return 1;
  return cores > kMaxWorkerThreads ? kMaxWorkerThreads : static_cast<int>(cores);
}

}  // namespace

ConversionResult WriteRecord(const RecordFormat& format, const char* outputPath,
                             const ConversionOptions& options) {
  ConversionResult result;
  const OpenTableOutputFunction open =
      options.openOutput != nullptr ? options.openOutput : &OpenFileTableOutput;
  int error = 0;
  std::unique_ptr<TableOutput> output = open(outputPath, &error);
  if (!output) {
    result.status = ConversionStatus::kOutputOpenFailed;
    result.systemError = error;
    return result;
  }

  const BlockLayout layout = format.layout();
  const std::int64_t rowCount = layout.rowCount;
  const std::int64_t rowsPerBlock = layout.rowsPerBlock;
  BlockPipelineSettings pipeline;
  // Rounds up, so 100000 rows in blocks of 32768 make 4 blocks. No rows still make one block,
  // which lets the format write its header.
  pipeline.blockCount = rowCount == 0 ? 1 : (rowCount + rowsPerBlock - 1) / rowsPerBlock;
  pipeline.blockCapacity = layout.blockCapacity;
  pipeline.workerThreads = WorkerThreadsFor(pipeline.blockCount);

  const auto formatBlock = [&](std::int64_t block, char* out) {
    return format.FormatBlock(block, out);
  };
  bool cancelled = false;
  const auto write = [&](std::int64_t block, const char* data, std::size_t size) {
    // Checked before each block is written, so a request that comes after the last block no longer
    // stops the conversion.
    if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed)) {
      cancelled = true;
      return -1;  // any non-zero value stops the pipeline
    }
    const int writeError = output->Write(data, size);
    if (writeError != 0) return writeError;
    result.bytesWritten += static_cast<std::int64_t>(size);
    if (rowCount > 0) {
      // The last block may be short, so the count is capped at rowCount.
      const std::int64_t rowsDone =
          (block + 1) * rowsPerBlock < rowCount ? (block + 1) * rowsPerBlock : rowCount;
      ConversionProgress.store(ProgressAfterRow(rowsDone, rowCount), std::memory_order_relaxed);
    }
    return 0;
  };
  error = RunOrderedBlockPipeline(pipeline, formatBlock, write);

  if (error == 0) {
    ConversionProgress.store(100, std::memory_order_relaxed);
    error = output->Finish();
  }
  // Reached by a failed Finish as well as by a stopped pipeline. The flag tells the callback's own
  // -1 from a real write error, so cancelling reports no system error.
  if (error != 0) {
    output->Discard();
    result.status = cancelled ? ConversionStatus::kCancelled : ConversionStatus::kOutputWriteFailed;
    result.systemError = cancelled ? 0 : error;
    result.bytesWritten = 0;
    return result;
  }
  result.rowsWritten = rowCount;
  return result;
}

}  // namespace korvane
