// The struct settings of the mat file, laid out as mat_file_writer.h tells
// its users. The names of ours (units, text, time, amplitude) start in lower
// case, the settings' in capitals: they cannot meet.
#pragma once

#include <matio.h>

#include <vector>

#include "export/record_settings.h"

namespace korvane {

// A new 1 x 1 struct named settings, to be freed with Mat_VarFree; null when
// matio could not make it.
matvar_t* NewMatSettings(const std::vector<RecordSetting>& settings, const char* amplitudeUnit);

}  // namespace korvane
