/*
 * Handles the inputs in command-line order. A text report is printed as soon as its header is
 * read, while JSON entries are collected and rendered together after the loop, so that they form
 * one array. An input that fails does not stop the loop; it only turns the exit status to 1.
 */
#include "cli/info_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "application/header_report.h"
#include "cli/console_text.h"
#include "cli/failure_report.h"
#include "cli/info_json.h"
#include "cli/info_text.h"

namespace korvane::cli {

int PrintInfo(const CommandLine& commandLine) {
  std::vector<application::InfoEntry> entries;
  bool allRead = true;
  bool firstBlock = true;
  for (const std::string& input : commandLine.inputs) {
    application::InfoEntry entry =
        application::ReadHeaderReport(input, commandLine.whole, commandLine.window, true);
    if (!entry.error.empty()) {
      allRead = false;
      std::fflush(stdout);  // keep the order of the two streams on a terminal
      ReportFailure(input, entry.error);
    } else if (!commandLine.json) {
      // The flag, not the position in the loop, decides the blank line, so failed inputs ahead of
      // the first block leave no gap above it.
      WriteText(stdout, (firstBlock ? "" : "\n") + RenderInfoText(entry.report));
      firstBlock = false;
    }
    // Failed entries are kept too, so the array shows the error that standard error already
    // reported.
    if (commandLine.json) entries.push_back(std::move(entry));
  }
  if (commandLine.json) WriteText(stdout, RenderInfoJson(entries));
  return allRead ? 0 : 1;
}

}  // namespace korvane::cli
