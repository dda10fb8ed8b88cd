// --info as text: one block per file, a label column and the values.
#pragma once

#include <string>

#include "application/header_report.h"

namespace korvane::cli {

// "demo.wfm\n  Record Length     2000.000000 Points\n  ..."
std::string RenderInfoText(const application::HeaderReport& report);

}  // namespace korvane::cli
