// The 32-bit float mono WAV at the sample rate of the time step (RF64 past 4 GiB of data), with the
// settings beside the samples.
#pragma once

#include "conversion/conversion_result.h"
#include "conversion/convert.h"
#include "conversion/wave_record.h"
#include "export/export_request.h"

namespace korvane {

// Writes record to outputPath (options: cancel); reports as WriteRecord does.
ConversionResult WriteWavFile(const WaveRecord& record, const char* outputPath,
                              const ExportRequest& request, const ConversionOptions& options);

}  // namespace korvane
