/*
 * Lays out a report in two passes, the first finding the widest label and the second padding every
 * label to it before adding value, unit and note.
 */
#include "cli/info_text.h"

#include <algorithm>

namespace korvane::cli {

std::string RenderInfoText(const application::HeaderReport& report) {
  std::size_t labelWidth = 0;
  for (const application::ReportField& field : report.fields) {
    labelWidth = std::max(labelWidth, field.label.size());
  }
  std::string text = report.file + "\n";
  for (const application::ReportField& field : report.fields) {
    std::string line = "  " + field.label;
    // With a longest label of 15 bytes, a label of 13 gets 15 + 2 - 13 = 4 blanks. labelWidth is
    // the maximum, so the unsigned difference cannot wrap.
    line.append(labelWidth + 2 - field.label.size(), ' ');
    line += field.text;
    if (!field.textHasUnit && !field.unit.empty()) line += " " + field.unit;
    if (!field.note.empty()) line += (field.text.empty() ? "(" : " (") + field.note + ")";
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}

}  // namespace korvane::cli
