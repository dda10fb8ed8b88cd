// The MATLAB/Octave mat file of Level 5, written as it streams: variables
// time (double column), amplitude (single column) and the struct settings,
// uncompressed, as mat_file_writer.h describes them for the 7.3 file. It
// needs no library, so every build writes it; scipy.io.loadmat reads it,
// which it cannot do for 7.3.
#pragma once

#include <cstdint>

#include "conversion/job/conversion_result.h"
#include "conversion/job/conversion_options.h"
#include "conversion/input/wave_record.h"
#include "export/mat_level5_elements.h"

namespace korvane {

// Whether the columns of sampleCount samples fit a Level 5 file: the time
// column, the larger, in variableLimit bytes. Every record within the
// 256 MiB sample cap does; only --whole goes past.
bool MatLevel5Holds(std::int64_t sampleCount,
                    std::uint64_t variableLimit = kMatLevel5VariableLimit);

// Writes record to outputPath (options: cancel, progress, replaceOutput,
// inputName, samplesTruncated); reports as WriteRecord
// does. The sizes are set from the sample count before the first sample is
// read: an input that ends before it fails as kInputReadFailed (ENODATA),
// and a record MatLevel5Holds refuses as kTooLargeForFormat.
ConversionResult WriteMatLevel5File(const WaveRecord& record, const char* outputPath,
                                    const ConversionOptions& options);

}  // namespace korvane
