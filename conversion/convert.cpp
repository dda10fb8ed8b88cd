#include "conversion/convert.h"

#include <cstring>
#include <string>

#include "conversion/csv_table_writer.h"
#include "conversion/platform_file.h"
#include "conversion/wave_header.h"
#include "conversion/wave_reader.h"

std::atomic<int> ConversionProgress{0};

namespace korvane {

namespace {

ConversionStatus StatusOfRead(WaveReadStatus status) {
  switch (status) {
    case WaveReadStatus::kOpenFailed: return ConversionStatus::kInputOpenFailed;
    case WaveReadStatus::kReadFailed: return ConversionStatus::kInputReadFailed;
    case WaveReadStatus::kTooShort: return ConversionStatus::kInputTooShort;
    case WaveReadStatus::kOk: break;
  }
  return ConversionStatus::kOk;
}

}  // namespace

ConversionResult ConvertWaveFileDetailed(const char* inputPath, const char* outputPath,
                                         const ConversionOptions& options) {
  // Own copies: the caller may change its strings while the job runs.
  const std::string input = inputPath != nullptr ? inputPath : "";
  const std::string output = outputPath != nullptr ? outputPath : "";
  ConversionResult result;
  ConversionProgress.store(0, std::memory_order_relaxed);

  unsigned char header[kHeaderSize];
  std::memset(header, 0, sizeof header);
  const AllocateSampleBufferFunction allocate =
      options.allocateBuffer != nullptr ? options.allocateBuffer : &AllocateSampleBuffer;
  unsigned char* samples = allocate(kSampleCapacity);
  if (samples == nullptr) {
    result.status = ConversionStatus::kBufferUnavailable;
    return result;
  }
  ConversionProgress.store(5, std::memory_order_relaxed);

  const WaveReadResult read = ReadWaveFileDetailed(input.c_str(), samples, header);
  result.inputBytes = read.fileBytes;
  result.sampleBytesRead = read.sampleBytes;
  result.samplesTruncated = read.truncated;
  if (read.status != WaveReadStatus::kOk) {
    result.status = StatusOfRead(read.status);
    result.systemError = read.systemError;
  } else if (read.sampleBytes < 1) {
    result.status = ConversionStatus::kNoSamples;
  } else {
    ConversionProgress.store(10, std::memory_order_relaxed);
    TableWriterOptions writerOptions;
    writerOptions.clock = options.clock;
    writerOptions.openOutput = options.openOutput;
    writerOptions.cancel = options.cancel;
    const TableWriteResult written = WriteCsvTableDetailed(
        output.c_str(), samples, header, read.sampleBytes, writerOptions);
    result.rowsWritten = written.rowsWritten;
    result.bytesWritten = written.bytesWritten;
    result.systemError = written.systemError;
    if (written.status == TableWriteStatus::kOpenFailed) {
      result.status = ConversionStatus::kOutputOpenFailed;
    } else if (written.status == TableWriteStatus::kWriteFailed) {
      result.status = ConversionStatus::kOutputWriteFailed;
    } else if (written.status == TableWriteStatus::kCancelled) {
      result.status = ConversionStatus::kCancelled;
    }
  }
  ReleaseSampleBuffer(samples, kSampleCapacity);
  return result;
}

}  // namespace korvane

bool ConvertWaveFile(const char* inputPath, const char* outputPath) {
  return korvane::ConvertWaveFileDetailed(inputPath, outputPath).ok();
}
