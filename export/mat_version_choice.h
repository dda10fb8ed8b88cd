// Which mat file a record becomes: Level 5, written here, whenever its
// columns fit one (every record within the sample cap); otherwise MAT 7.3,
// which has no such limit but needs HDF5, so only builds with the 7.3 writer
// (the Linux one, in korvane-mat.so) have it.
#pragma once

#include <cstdint>
#include <functional>

#include "conversion/job/conversion_result.h"
#include "conversion/job/conversion_options.h"
#include "conversion/input/wave_record.h"
#include "export/mat_level5_elements.h"

namespace korvane {

using MatWriter =
    std::function<ConversionResult(const WaveRecord&, const char*, const ConversionOptions&)>;

// Writes record as Level 5 when its columns fit level5VariableLimit (lowered
// only by tests), else through writeMat73. Without writeMat73 (empty: the
// build has none) such a record fails as kTooLargeForFormat, nothing written.
ConversionResult WriteMatVersionFor(const WaveRecord& record, const char* outputPath,
                                    const ConversionOptions& options,
                                    const MatWriter& writeMat73,
                                    std::uint64_t level5VariableLimit = kMatLevel5VariableLimit);

}  // namespace korvane
