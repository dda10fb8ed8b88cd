// What a binary export (npz, mat, sr, wav) needs beyond the record: the
// input's name for the settings, whether the samples were cut at the cap,
// and whether an existing output may be replaced. Every export appears under
// its name only when complete (NewFileOutput's temporary name), and reports
// as WriteRecord does; an existing output without replace is
// kOutputOpenFailed with EEXIST.
#pragma once

#include <atomic>
#include <string>

#include "conversion/convert.h"

namespace korvane {

struct ExportRequest {
  std::string fileName;  // the input's name as the user gave it (UTF-8)
  bool samplesTruncated = false;
  bool replace = false;
  // The counter the progress bar follows: the program's own, also when the
  // writer runs in a module that has its own copy of the conversion core.
  std::atomic<int>* progress = &ConversionProgress;
};

}  // namespace korvane
