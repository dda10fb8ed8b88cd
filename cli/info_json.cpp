/*
 * Joins the JSON by hand, including commas and indentation: RenderInfoJson lays out the array and
 * calls RenderEntry for each element. File names and error texts are converted to UTF-8 before
 * they are quoted.
 */
#include "cli/info_json.h"

#include "application/native_text.h"
#include "application/report_json.h"

namespace korvane::cli {

namespace {

using application::JsonString;
using application::RenderReportField;

std::string RenderEntry(const application::InfoEntry& entry) {
  std::string json =
      "  {\n    \"file\": " + JsonString(application::NativeToUtf8(entry.report.file));
  if (!entry.error.empty()) {
    return json + ",\n    \"error\": " + JsonString(application::NativeToUtf8(entry.error)) +
           "\n  }";
  }
  for (const application::ReportField& field : entry.report.fields) {
    // Each field brings its own leading comma, which works because "file" is always written before
    // it.
    json += ",\n    " + JsonString(field.label) + ": " + RenderReportField(field);
  }
  return json + "\n  }";
}

}  // namespace

std::string RenderInfoJson(const std::vector<application::InfoEntry>& entries) {
  std::string json = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    json += (i == 0 ? "\n" : ",\n") + RenderEntry(entries[i]);
  }
  // An empty list gives "[]" on one line; otherwise the bracket closes on a line of its own.
  return json + (entries.empty() ? "]\n" : "\n]\n");
}

}  // namespace korvane::cli
