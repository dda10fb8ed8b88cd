// The MATLAB/Octave MAT 7.3 file: variables time (double column), amplitude (single column) and the
// struct settings.
#pragma once

#include "conversion/conversion_result.h"
#include "conversion/convert.h"
#include "conversion/wave_record.h"
#include "export/export_request.h"

namespace korvane {

// Writes record to outputPath (options: cancel); reports as WriteRecord does.
ConversionResult WriteMatFile(const WaveRecord& record, const char* outputPath,
                              const ExportRequest& request, const ConversionOptions& options);

}  // namespace korvane
