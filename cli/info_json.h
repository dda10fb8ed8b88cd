// --info --json: the same report for scripts. One array for all inputs; each
// file an object keyed by the table's labels, each value an object with the
// table's "text", the exact number as "value" (null when not finite),
// "unit" and "note" (application/report_json.h).
#pragma once

#include <string>
#include <vector>

#include "application/header_report.h"

namespace korvane::cli {

// Each entry a report, or the failure of a file ({"file": ..., "error": ...}).
std::string RenderInfoJson(const std::vector<application::InfoEntry>& entries);

}  // namespace korvane::cli
