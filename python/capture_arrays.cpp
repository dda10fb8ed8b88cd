#include "python/capture_arrays.h"

#include <cerrno>

#include "conversion/output/ordered_block_pipeline.h"
#include "conversion/input/sample_blocks.h"
#include "export/sample_values.h"

namespace korvane::python {

namespace {

// Blocks of 2 MiB of 32-bit samples (1 MiB of 16-bit), eight in flight: at
// most 16 MiB of input buffers whatever the window.
constexpr std::int64_t kSamplesPerBlock = std::int64_t{1} << 19;
constexpr int kBuffersInFlight = 8;
// Arrays larger than the caches are filled with stores that do not first
// fetch the lines they overwrite (past_cache.h); smaller ones stay cached
// for the caller, who reads them next.
constexpr std::int64_t kCachedArrayBytes = std::int64_t{32} << 20;
// The pipeline's formatted blocks: nothing is formatted into them (the
// values go to the arrays), but each slot needs a place.
constexpr std::size_t kUnusedBlockBytes = 64;

int WorkerThreadsFor(std::int64_t blockCount) {
  return blockCount < 2 ? 0 : PipelineWorkerThreads();
}

}  // namespace

ConversionResult FillCaptureArrays(const WaveRecord& record, const CaptureWindow& window,
                                   double* times, float* amplitudes,
                                   const std::atomic<bool>* cancel,
                                   std::atomic<std::int64_t>* samplesDone) {
  ConversionResult result;
  result.sampleWidth = record.samples.width;
  if (window.count <= 0) return result;
  const int width = record.samples.width;
  const ValueStores stores =
      window.count * 12 > kCachedArrayBytes ? ValueStores::kPastCache : ValueStores::kCached;
  BlockPipelineSettings pipeline;
  pipeline.blockCount = (window.count + kSamplesPerBlock - 1) / kSamplesPerBlock;
  pipeline.blockCapacity = kUnusedBlockBytes;
  const std::int64_t blockSamples =
      window.count < kSamplesPerBlock ? window.count : kSamplesPerBlock;
  pipeline.inputCapacity =
      record.samples.bytes != nullptr ? 0 : static_cast<std::size_t>(blockSamples * width);
  pipeline.buffers = kBuffersInFlight;
  pipeline.workerThreads = WorkerThreadsFor(pipeline.blockCount);

  // Only the reader (one block at a time, in order) touches samplesRead.
  std::int64_t samplesRead = 0;
  const auto read = [&](std::int64_t block, unsigned char* in, const unsigned char** data,
                        std::size_t* size, bool* last) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return ECANCELED;
    const std::int64_t offset = block * kSamplesPerBlock;
    const std::int64_t left = window.count - offset;
    SampleView samples;
    const int error =
        ReadSampleBlock(record, window.first + offset,
                        left < kSamplesPerBlock ? left : kSamplesPerBlock, in, &samples, last);
    if (error != 0) return error;
    *data = samples.bytes;
    *size = static_cast<std::size_t>(samples.count * width);
    samplesRead = offset + samples.count;
    return 0;
  };
  const auto fill = [&](std::int64_t block, const unsigned char* data, std::size_t size,
                        char* out) {
    const std::int64_t offset = block * kSamplesPerBlock;
    SampleView samples = record.samples;
    samples.bytes = data;
    samples.count = static_cast<std::int64_t>(size) / width;
    FillSampleTimes(record, window.first + offset, samples.count, times + offset, stores);
    FillSampleAmplitudes(record, samples, amplitudes + offset, stores);
    return out;
  };
  const auto write = [&](std::int64_t block, const char*, std::size_t) {
    if (samplesDone != nullptr) {
      const std::int64_t end = (block + 1) * kSamplesPerBlock;
      samplesDone->store(end < window.count ? end : window.count, std::memory_order_relaxed);
    }
    return 0;
  };
  const int error = RunOrderedBlockPipeline(pipeline, read, fill, write);
  if (error == ECANCELED && cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
    result.status = ConversionStatus::kCancelled;
  } else if (error == ENOMEM) {
    result.status = ConversionStatus::kBufferUnavailable;
  } else if (error != 0) {
    result.status = ConversionStatus::kInputReadFailed;
    result.systemError = error;
  }
  result.sampleBytesRead = samplesRead * width;
  return result;
}

}  // namespace korvane::python
