// What a binary export (npz, mat, sr, wav) needs beyond the record: the
// input's name for the settings, whether the samples were cut at the cap,
// and whether an existing output may be replaced. Every export appears under
// its name only when complete (NewFileOutput's temporary name), and reports
// as WriteRecord does; an existing output without replace is
// kOutputOpenFailed with EEXIST.
#pragma once

#include <string>

namespace korvane {

struct ExportRequest {
  std::string fileName;  // the input's name as the user gave it (UTF-8)
  bool samplesTruncated = false;
  bool replace = false;
};

}  // namespace korvane
