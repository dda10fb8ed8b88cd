/*
 * Builds JSON text by appending strings, from a single literal up to the whole report. Labels,
 * texts, units and notes all pass through JsonString for escaping, but a field's number is
 * inserted as it stands, so it must already be valid JSON.
 */
#include "application/report_json.h"

#include <cstdio>

namespace korvane::application {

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

std::string RenderReportField(const ReportField& field) {
  std::string json = "{\"text\": " + JsonString(field.text);
  // JSON has no literal for infinity or NaN, hence the null.
  if (!field.number.empty()) json += ", \"value\": " + (field.finite ? field.number : "null");
  if (!field.unit.empty()) json += ", \"unit\": " + JsonString(field.unit);
  if (!field.note.empty()) json += ", \"note\": " + JsonString(field.note);
  return json + "}";
}

std::string RenderReportFields(const HeaderReport& report) {
  std::string json = "{";
  for (const ReportField& field : report.fields) {
    if (json.size() > 1) json += ", ";
    json += JsonString(field.label) + ": " + RenderReportField(field);
  }
  return json + "}";
}

}  // namespace korvane::application
