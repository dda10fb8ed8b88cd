// The header report as JSON, for every face that gives it: --info --json
// lays the fields out one a line in its array, the Python package's info()
// reads the same fields as a dict.
#pragma once

#include <string>

#include "application/header_report.h"

namespace korvane::application {

// A JSON string literal, quotes included; text must be UTF-8.
std::string JsonString(const std::string& text);

// One field as a JSON object: its "text", its exact "value" (null when not
// finite; none for names and units), "unit" and "note" where it has them.
std::string RenderReportField(const ReportField& field);

// Every field of the report as one JSON object keyed by the labels.
std::string RenderReportFields(const HeaderReport& report);

}  // namespace korvane::application
