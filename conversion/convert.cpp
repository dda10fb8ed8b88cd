/*
 * Runs a conversion from end to end: takes a sample buffer, loads the wave into it, passes the
 * record to a writer and releases the buffer. The other two entry points are the same path with
 * the legacy table's writer. ConversionProgress is shared by the whole process, so conversions
 * running side by side would overwrite each other's percentage.
 */
#include "conversion/convert.h"

#include <string>

#include "conversion/csv_table_writer.h"
#include "conversion/sample_buffer.h"
#include "conversion/wave_reader.h"

std::atomic<int> ConversionProgress{0};

namespace korvane {

ConversionResult ConvertWaveFileDetailed(const char* inputPath, const char* outputPath,
                                         const ConversionOptions& options) {
  return ConvertWaveFileWith(inputPath, outputPath, &WriteCsvTableRecord, options);
}

ConversionResult ConvertWaveFileWith(const char* inputPath, const char* outputPath,
                                     const RecordWriterFunction& writer,
                                     const ConversionOptions& options) {
  // Own copies: the caller may change its strings while the job runs.
  const std::string input = inputPath != nullptr ? inputPath : "";
  const std::string output = outputPath != nullptr ? outputPath : "";
  ConversionProgress.store(0, std::memory_order_relaxed);

  const AllocateSampleBufferFunction allocate =
      options.allocateBuffer != nullptr ? options.allocateBuffer : &AllocateSampleBuffer;
  unsigned char* samples = allocate(kSampleCapacity);
  if (samples == nullptr) {
    ConversionResult result;
    result.status = ConversionStatus::kBufferUnavailable;
    return result;
  }
  ConversionProgress.store(5, std::memory_order_relaxed);

  WaveRecord record;
  ConversionResult result = LoadWave(input.c_str(), samples, &record);
  // A file with a header and no sample loads without error; it is failed here, before the writer
  // can touch the output.
  if (result.ok() && result.sampleBytesRead < 1) result.status = ConversionStatus::kNoSamples;
  if (result.ok()) {
    ConversionProgress.store(10, std::memory_order_relaxed);
    const ConversionResult written = writer(record, output.c_str(), options);
    // Only the writer's own fields are copied, so that what LoadWave reported, such as
    // sampleBytesRead, survives.
    result.status = written.status;
    result.systemError = written.systemError;
    result.rowsWritten = written.rowsWritten;
    result.bytesWritten = written.bytesWritten;
  }
  // Reached after a failed load too, and only once the writer has finished with the samples.
  ReleaseSampleBuffer(samples, kSampleCapacity);
  return result;
}

}  // namespace korvane

bool ConvertWaveFile(const char* inputPath, const char* outputPath) {
  return korvane::ConvertWaveFileDetailed(inputPath, outputPath).ok();
}
