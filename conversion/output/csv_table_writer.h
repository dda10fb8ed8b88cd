// The legacy CSV table as an output format: the title row, the twelve
// labelled rows and the sample rows, in blocks of rows for WriteRecord.
#pragma once

#include <cstdint>

#include "conversion/input/wave_record.h"
#include "conversion/job/conversion_options.h"
#include "conversion/job/conversion_result.h"

namespace korvane {

// Appends the table of record to outputPath (options: clock, openOutput,
// cancel), as WriteRecord does: on any failure after the open, the output
// file is restored to what it was before.
ConversionResult WriteCsvTableRecord(const WaveRecord& record, const char* outputPath,
                                     const ConversionOptions& options);

}  // namespace korvane

// The documented writer entry: true when the whole table of the byteCount
// sample bytes at samples, under the kHeaderSize bytes at header, was
// appended to outputPath; false when the file could not be opened or a
// write, flush or close failed.
bool WriteCsvTable(const char* outputPath, const unsigned char* samples,
                   const unsigned char* header, std::int64_t byteCount);
