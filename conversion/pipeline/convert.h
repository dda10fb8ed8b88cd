// The conversion core's entry: read one waveform file and append its CSV
// table to an output file, block by block in a bounded working memory.
// Plain functions, results by return value; the only process-wide state is
// ConversionProgress (progress_sink.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "conversion/input/wave_reader.h"
#include "conversion/input/wave_record.h"
#include "conversion/job/conversion_options.h"
#include "conversion/job/conversion_result.h"
#include "conversion/job/local_clock.h"
#include "conversion/job/table_output.h"
#include "conversion/job/wave_input.h"

// Reads inputPath and appends its table to outputPath (created if missing).
// True when the whole table was written. On false, the output file is left
// exactly as it was before the call.
bool ConvertWaveFile(const char* inputPath, const char* outputPath);

namespace korvane {

// The working memory one conversion reads and formats its samples in,
// whatever the input's size.
inline constexpr std::size_t kWorkingMemoryBytes = 16 << 20;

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
