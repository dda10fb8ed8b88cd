// The conversion core's entry: read one waveform file and append its CSV
// table to an output file, block by block in a bounded working memory.
// Plain functions, results by return value; the only process-wide state is
// ConversionProgress.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "conversion/conversion_result.h"
#include "conversion/local_clock.h"
#include "conversion/table_output.h"
#include "conversion/wave_input.h"
#include "conversion/wave_reader.h"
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
// input and output file (tests, fault injection). Null members mean "the
// real one".
using AllocateSampleBufferFunction = unsigned char* (*)(std::size_t bytes);

// The working memory one conversion reads and formats its samples in,
// whatever the input's size.
inline constexpr std::size_t kWorkingMemoryBytes = 16 << 20;

struct ConversionOptions {
  LocalClock clock = nullptr;
  OpenTableOutputFunction openOutput = nullptr;
  OpenWaveInputFunction openInput = nullptr;
  // Allocates the working memory; must return memory that
  // ReleaseSampleBuffer can free, or null.
  AllocateSampleBufferFunction allocateBuffer = nullptr;
  // When set and it becomes true (from any thread, or a signal handler), the
  // conversion stops before its next block and restores the output.
  const std::atomic<bool>* cancel = nullptr;
  // At most this many sample bytes are read (the legacy 256 MiB by default;
  // kNoSampleByteLimit: the whole file).
  std::int64_t sampleByteLimit = kDefaultSampleByteLimit;
  // What is done with an input of unknown size (a pipe): writers that need
  // the sample count before their first byte have it copied first.
  StreamHandling streams = StreamHandling::kReadAsItComes;
  // Set by ConvertWaveFileWith for its writer: the working memory, which
  // WriteRecord takes its buffers from (it allocates its own without it).
  unsigned char* workingMemory = nullptr;
  std::size_t workingMemoryBytes = 0;
};

// The same conversion as ConvertWaveFile, telling why it failed.
ConversionResult ConvertWaveFileDetailed(const char* inputPath, const char* outputPath,
                                         const ConversionOptions& options = {});

// Writes one record to an output: the legacy table, the plain CSV table, a
// workbook. The record's samples are read from its input as it goes
// (sample_blocks.h). Reports as WriteRecord does.
using RecordWriterFunction = std::function<ConversionResult(
    const WaveRecord& record, const char* outputPath, const ConversionOptions& options)>;

// The same conversion with another writer than the legacy table's.
ConversionResult ConvertWaveFileWith(const char* inputPath, const char* outputPath,
                                     const RecordWriterFunction& writer,
                                     const ConversionOptions& options = {});

}  // namespace korvane
