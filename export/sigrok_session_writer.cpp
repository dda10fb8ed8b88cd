#include "export/sigrok_session_writer.h"

#include <cerrno>

namespace korvane {

// Not written yet.
ConversionResult WriteSigrokSession(const WaveRecord&, const char*, const ExportRequest&,
                                    const ConversionOptions&) {
  ConversionResult result;
  result.status = ConversionStatus::kOutputOpenFailed;
  result.systemError = ENOSYS;
  return result;
}

}  // namespace korvane
