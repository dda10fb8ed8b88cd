// The NumPy archive: arrays time (float64), amplitude (float32) and settings (a 0-d Unicode array
// holding the settings JSON), in an uncompressed zip.
#pragma once

#include "conversion/job/conversion_result.h"
#include "conversion/job/conversion_options.h"
#include "conversion/input/wave_record.h"

namespace korvane {

// Writes record to outputPath (options: cancel, progress, openOutput,
// replaceOutput, inputName, samplesTruncated); reports as WriteRecord does.
ConversionResult WriteNpzArchive(const WaveRecord& record, const char* outputPath,
                                 const ConversionOptions& options);

}  // namespace korvane
