#include "export/mat_file_writer.h"

#include <cerrno>

namespace korvane {

// Not written yet.
ConversionResult WriteMatFile(const WaveRecord&, const char*, const ExportRequest&,
                              const ConversionOptions&) {
  ConversionResult result;
  result.status = ConversionStatus::kOutputOpenFailed;
  result.systemError = ENOSYS;
  return result;
}

}  // namespace korvane
