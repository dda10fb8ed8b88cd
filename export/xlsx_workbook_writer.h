// The workbook for spreadsheet users: a chart of amplitude against time
// (shown when the workbook opens), the twelve labelled settings as the table
// words them, and the samples as numbers. A record longer than a sheet's
// 1,048,575 data rows, or than the rows asked for, is summarised in equal
// buckets of consecutive samples (first time, minimum, maximum, mean).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "conversion/conversion_result.h"
#include "conversion/convert.h"
#include "conversion/wave_record.h"

namespace korvane {

// The data rows a sheet holds below its header row.
inline constexpr std::int64_t kWorkbookDataRows = 1048575;

struct WorkbookRequest {
  std::string fileName;      // the input's name, for the Settings sheet and the title
  std::int64_t maxRows = 0;  // 0: as many as a sheet holds
  bool replace = false;      // replace an existing output
  // The counter the progress bar follows: the program's own, also when the
  // writer runs in a module that has its own copy of the conversion core.
  std::atomic<int>* progress = &ConversionProgress;
};

// Writes the workbook of record to outputPath, appearing only when complete
// (a temporary file renamed into place); options: clock, cancel. Reports as
// WriteRecord does; an existing output without replace is kOutputOpenFailed
// with EEXIST.
ConversionResult WriteXlsxWorkbook(const WaveRecord& record, const char* outputPath,
                                   const WorkbookRequest& request,
                                   const ConversionOptions& options);

}  // namespace korvane
