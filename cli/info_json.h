// --info --json: the same report for scripts. One array for all inputs; each
// file an object keyed by the table's labels, each value an object with the
// table's "text", the number as "value" (null when not finite) and "unit".
#pragma once

#include <string>
#include <vector>

#include "application/header_report.h"

namespace korvane::cli {

// Each entry a report, or the failure of a file ({"file": ..., "error": ...}).
std::string RenderInfoJson(const std::vector<application::InfoEntry>& entries);

// A JSON string literal, quotes included; text must be UTF-8.
std::string JsonString(const std::string& text);

}  // namespace korvane::cli
