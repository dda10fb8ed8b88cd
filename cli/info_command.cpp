#include "cli/info_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cli/console_text.h"
#include "cli/failure_message.h"
#include "cli/file_checks.h"
#include "cli/header_report.h"
#include "cli/info_json.h"
#include "cli/info_text.h"
#include "conversion/input/wave_reader.h"

namespace korvane::cli {

namespace {

InfoEntry ReadEntry(const std::string& input, std::int64_t sampleByteLimit) {
  InfoEntry entry;
  entry.report.file = input;
  if (IsFolder(input)) {
    entry.error = FolderInputReason();
    return entry;
  }
  WaveRecord record;
  const ConversionResult loaded = LoadWaveHeader(input.c_str(), &record, sampleByteLimit);
  if (!loaded.ok()) {
    entry.error = FailureReason(loaded, "");
    return entry;
  }
  entry.report = BuildHeaderReport(input, record, loaded);
  return entry;
}

}  // namespace

int PrintInfo(const CommandLine& commandLine) {
  std::vector<InfoEntry> entries;
  bool allRead = true;
  bool firstBlock = true;
  for (const std::string& input : commandLine.inputs) {
    InfoEntry entry =
        ReadEntry(input, commandLine.whole ? kNoSampleByteLimit : kDefaultSampleByteLimit);
    if (!entry.error.empty()) {
      allRead = false;
      std::fflush(stdout);  // keep the order of the two streams on a terminal
      ReportFailure(input, entry.error);
    } else if (!commandLine.json) {
      WriteText(stdout, (firstBlock ? "" : "\n") + RenderInfoText(entry.report));
      firstBlock = false;
    }
    if (commandLine.json) entries.push_back(std::move(entry));
  }
  if (commandLine.json) WriteText(stdout, RenderInfoJson(entries));
  return allRead ? 0 : 1;
}

}  // namespace korvane::cli
