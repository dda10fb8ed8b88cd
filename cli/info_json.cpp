#include "cli/info_json.h"

#include <cstdio>

#include "application/native_text.h"

namespace korvane::cli {

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': json += "\\\""; break;
      case '\\': json += "\\\\"; break;
      case '\n': json += "\\n"; break;
      case '\r': json += "\\r"; break;
      case '\t': json += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          json += escape;
        } else {
          json += c;
        }
    }
  }
  return json + "\"";
}

namespace {

// The formatter's digits ("1.000000e-006", "2000.000000") are valid JSON
// numbers as they stand; the legacy infinity and NaN markers are not.
std::string RenderField(const application::ReportField& field) {
  std::string json = "{\"text\": " + JsonString(field.text);
  if (!field.number.empty()) json += ", \"value\": " + (field.finite ? field.number : "null");
  if (!field.unit.empty()) json += ", \"unit\": " + JsonString(field.unit);
  if (!field.note.empty()) json += ", \"note\": " + JsonString(field.note);
  return json + "}";
}

std::string RenderEntry(const application::InfoEntry& entry) {
  std::string json =
      "  {\n    \"file\": " + JsonString(application::NativeToUtf8(entry.report.file));
  if (!entry.error.empty()) {
    return json + ",\n    \"error\": " + JsonString(application::NativeToUtf8(entry.error)) +
           "\n  }";
  }
  for (const application::ReportField& field : entry.report.fields) {
    json += ",\n    " + JsonString(field.label) + ": " + RenderField(field);
  }
  return json + "\n  }";
}

}  // namespace

std::string RenderInfoJson(const std::vector<application::InfoEntry>& entries) {
  std::string json = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    json += (i == 0 ? "\n" : ",\n") + RenderEntry(entries[i]);
  }
  return json + (entries.empty() ? "]\n" : "\n]\n");
}

}  // namespace korvane::cli
