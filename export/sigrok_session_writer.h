// The sigrok session (version 2): metadata with the sample rate and one analog channel named after
// the source, in float32 chunks, in a zip.
#pragma once

#include "conversion/job/conversion_result.h"
#include "conversion/job/conversion_options.h"
#include "conversion/input/wave_record.h"

namespace korvane {

// Writes record to outputPath (options: cancel, progress, openOutput,
// replaceOutput, inputName, samplesTruncated); reports as WriteRecord does.
ConversionResult WriteSigrokSession(const WaveRecord& record, const char* outputPath,
                                    const ConversionOptions& options);

}  // namespace korvane
