// The struct settings of the Level 5 mat file: the same fields, classes and
// texts as the 7.3 file's (mat_settings.h), as mat_file_writer.h tells its
// users.
#pragma once

#include <string>
#include <vector>

#include "export/record_settings.h"

namespace korvane {

// The variable settings, a 1 x 1 struct, as a whole element (a multiple of
// 8 bytes).
std::string MatLevel5Settings(const std::vector<RecordSetting>& settings,
                              const char* amplitudeUnit);

}  // namespace korvane
