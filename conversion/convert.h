// The conversion core's entry: read one waveform file and append its CSV
// table to an output file. Plain functions, results by return value; the only
// process-wide state is ConversionProgress.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

#include "conversion/conversion_result.h"
#include "conversion/local_clock.h"
#include "conversion/table_output.h"
#include "conversion/wave_record.h"

// Percentage of the running conversion, 0 to 100. Stored by the conversion
// thread, loaded by whoever shows progress; relaxed loads and stores suffice.
extern std::atomic<int> ConversionProgress;

// Reads inputPath and appends its table to outputPath (created if missing).
// True when the whole table was written. On false, the output file is left
// exactly as it was before the call.
bool ConvertWaveFile(const char* inputPath, const char* outputPath);

namespace korvane {

// Seams for callers that need more than the clock of this machine or a real
// output file (tests, fault injection). Null members mean "the real one".
using AllocateSampleBufferFunction = unsigned char* (*)(std::size_t bytes);

struct ConversionOptions {
  LocalClock clock = nullptr;
  OpenTableOutputFunction openOutput = nullptr;
  // Must return memory that ReleaseSampleBuffer can free, or null.
  AllocateSampleBufferFunction allocateBuffer = nullptr;
  // When set and it becomes true (from any thread, or a signal handler), the
  // conversion stops before its next block and restores the output.
  const std::atomic<bool>* cancel = nullptr;
};

// The same conversion as ConvertWaveFile, telling why it failed.
ConversionResult ConvertWaveFileDetailed(const char* inputPath, const char* outputPath,
                                         const ConversionOptions& options = {});

// Writes one loaded record to an output: the legacy table, the plain CSV
// table, a workbook. Reports as WriteRecord does.
using RecordWriterFunction = std::function<ConversionResult(
    const WaveRecord& record, const char* outputPath, const ConversionOptions& options)>;

// The same conversion with another writer than the legacy table's.
ConversionResult ConvertWaveFileWith(const char* inputPath, const char* outputPath,
                                     const RecordWriterFunction& writer,
                                     const ConversionOptions& options = {});

}  // namespace korvane
