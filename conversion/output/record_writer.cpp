/*
 * Drives a format over a record: it sizes the block pipeline from the format's layout, gets the
 * buffers, opens the output and hands the pipeline three callbacks that read, format and write a
 * block. The callbacks report back through local variables without a lock of their own. That works
 * because reads come from one thread, writes take turns, and the variables are evaluated only
 * after the pipeline has joined its threads.
 */
#include "conversion/output/record_writer.h"

#include <memory>

#include "conversion/input/sample_blocks.h"
#include "conversion/input/sample_buffer.h"
#include "conversion/job/table_output.h"
#include "conversion/output/ordered_block_pipeline.h"
#include "conversion/output/writer_output.h"

namespace korvane {

namespace {

// Below this many blocks, starting threads costs more than it saves.
constexpr std::int64_t kBlocksWorthThreads = 4;

// 0 makes the calling thread do everything: 3 blocks run alone, 4 blocks get the workers.
int WorkerThreadsFor(std::int64_t blockCount) {
  return blockCount < kBlocksWorthThreads ? 0 : PipelineWorkerThreads();
}

// The block pipeline's memory: the conversion's working memory when it is
// large enough, else its own.
class PipelineMemory {
 public:
  // owned_ stays null when the conversion's working memory is used, so that memory is never
  // released here. A failed allocation shows as a null get().
  PipelineMemory(const ConversionOptions& options, std::size_t bytes) : bytes_(bytes) {
    if (options.workingMemory != nullptr && options.workingMemoryBytes >= bytes) {
      memory_ = options.workingMemory;
    } else {
      owned_ = AllocateSampleBuffer(bytes);
      memory_ = owned_;
    }
  }
  ~PipelineMemory() { ReleaseSampleBuffer(owned_, bytes_); }
  PipelineMemory(const PipelineMemory&) = delete;
  PipelineMemory& operator=(const PipelineMemory&) = delete;

  unsigned char* get() const { return memory_; }

 private:
  std::size_t bytes_;
  unsigned char* owned_ = nullptr;
  unsigned char* memory_ = nullptr;
};

}  // namespace

ConversionResult WriteRecord(const WaveRecord& record, const RecordFormat& format,
                             const char* outputPath, const ConversionOptions& options) {
  const BlockLayout layout = format.layout();
  const std::int64_t sampleCount = layout.sampleCount;
  const std::int64_t samplesPerBlock = layout.samplesPerBlock;
  const int width = record.samples.width;
  BlockPipelineSettings pipeline;
  // Rounds up: 70000 samples in blocks of 32768 make 102767 / 32768 = 3 blocks. No samples still
  // make one block, which carries the header.
  pipeline.blockCount =
      sampleCount == 0 ? 1 : (sampleCount + samplesPerBlock - 1) / samplesPerBlock;
  pipeline.blockCapacity = layout.blockCapacity;
  // Only samples not yet in memory need input room in each buffer. A record shorter than a block
  // takes just its own size.
  if (record.samples.bytes == nullptr) {
    const std::int64_t inputSamples = sampleCount < samplesPerBlock ? sampleCount : samplesPerBlock;
    pipeline.inputCapacity = static_cast<std::size_t>(inputSamples * width);
  }
  // A format that keeps state between blocks gets no threads, so its blocks are read, formatted
  // and written one by one.
  pipeline.workerThreads = layout.inOrder ? 0 : WorkerThreadsFor(pipeline.blockCount);
  // Taken before the output is opened, so a lack of memory leaves the output untouched.
  const PipelineMemory memory(options, MemoryFor(pipeline));
  if (memory.get() == nullptr) {
    ConversionResult result;
    result.status = ConversionStatus::kBufferUnavailable;
    return result;
  }
  pipeline.memory = memory.get();

  WriterOutput output(outputPath, options);
  if (!output.OpenForWrites(&OpenFileTableOutput)) return output.result();

  std::int64_t bytesWritten = 0;
  // Only the reader (one block at a time, in order) touches samplesRead.
  std::int64_t samplesRead = 0;
  bool readFailed = false;
  const auto read = [&](std::int64_t block, unsigned char* in, const unsigned char** data,
                        std::size_t* size, bool* last) {
    SampleView samples;
    const int readError =
        ReadSampleBlock(record, block * samplesPerBlock, samplesPerBlock, in, &samples, last);
    if (readError != 0) {
      readFailed = true;
      return readError;
    }
    *data = samples.bytes;
    *size = static_cast<std::size_t>(samples.count * width);
    // Set from the block's position, not summed: block 2 with 4464 samples gives 2 * 32768 + 4464
    // = 70000.
    samplesRead = block * samplesPerBlock + samples.count;
    return 0;
  };
  // The pipeline carries bytes, so the sample count is recovered from the size; the copied view
  // supplies the remaining fields.
  const auto formatBlock = [&](std::int64_t block, const unsigned char* data, std::size_t size,
                               char* out) {
    SampleView samples = record.samples;
    samples.bytes = data;
    samples.count = static_cast<std::int64_t>(size) / width;
    return format.FormatBlock(block, samples, out);
  };
  bool cancelled = false;
  // Cancelling takes effect between blocks: a block whose write has begun is completed first.
  const auto write = [&](std::int64_t block, const char* data, std::size_t size) {
    if (output.cancelled()) {
      cancelled = true;
      return -1;  // any non-zero value stops the pipeline
    }
    const int writeError = output.output().Write(data, size);
    if (writeError != 0) return writeError;
    bytesWritten += static_cast<std::int64_t>(size);
    // Capped for a partial last block: 3 * 32768 = 98304 becomes 70000.
    const std::int64_t samplesDone =
        (block + 1) * samplesPerBlock < sampleCount ? (block + 1) * samplesPerBlock : sampleCount;
    output.progress().Advance(samplesDone, sampleCount);
    return 0;
  };
  const int error = RunOrderedBlockPipeline(pipeline, read, formatBlock, write);
  if (error != 0) {
    // Cancelling is tested first because its -1 is no system error; the result then carries 0.
    return output.Fail(cancelled    ? ConversionStatus::kCancelled
                       : readFailed ? ConversionStatus::kInputReadFailed
                                    : ConversionStatus::kOutputWriteFailed,
                       cancelled ? 0 : error);
  }
  ConversionResult result = output.Finish(bytesWritten);
  if (!result.ok()) return result;
  // Counted from the samples read, not those announced, so an input that ended early reports the
  // rows it really gave.
  result.rowsWritten = format.RowsOf(samplesRead);
  return result;
}

}  // namespace korvane
