// The workbook for spreadsheet users: a chart of amplitude against time
// (shown when the workbook opens), the twelve labelled settings as the table
// words them, and the samples as numbers. A record longer than a sheet's
// 1,048,575 data rows, or than the rows asked for, is summarised in equal
// buckets of consecutive samples (first time, minimum, maximum, mean).
#pragma once

#include <cstdint>

#include "conversion/job/conversion_result.h"
#include "conversion/job/conversion_options.h"
#include "conversion/input/wave_record.h"

namespace korvane {

// The data rows a sheet holds below its header row.
inline constexpr std::int64_t kWorkbookDataRows = 1048575;

// Writes the workbook of record to outputPath, appearing only when complete
// (a temporary file renamed into place); options: clock, cancel, progress,
// replaceOutput, maxRows (0: as many as a sheet holds), inputName (for the
// Settings sheet and the title). Reports as WriteRecord does; an existing
// output without replaceOutput is kOutputOpenFailed with EEXIST.
ConversionResult WriteXlsxWorkbook(const WaveRecord& record, const char* outputPath,
                                   const ConversionOptions& options);

}  // namespace korvane
