/*
 * Puts the program's name before each failure, warning and usage error and sends the line to
 * standard error. The functions that build a line print nothing, so the text can be had without
 * output; most printing ones pass it to WriteText.
 */
#include "cli/failure_report.h"

#include <cstdio>

#include "application/failure_message.h"
#include "cli/console_text.h"
#include "cli/usage_text.h"

namespace korvane::cli {

namespace {

const char kProgram[] = "korvane-convert: ";

}  // namespace

std::string FailureLine(const std::string& subject, const std::string& reason) {
  return kProgram + subject + ": " + reason + "\n";
}

std::string UsageErrorText(const std::string& error) {
  return kProgram + error + "\n" + UsageHint() + "\n";
}

void ReportFailure(const std::string& subject, const std::string& reason) {
  WriteText(stderr, FailureLine(subject, reason));
}

void ReportTruncation(const std::string& input, std::int64_t inputBytes,
                      std::int64_t sampleBytesUsed, std::int64_t samplesUsed, const char* verb) {
  // The warning shares the line shape of a failure; only the words of its reason differ.
  ReportFailure(
      input, application::TruncationWarningReason(inputBytes, sampleBytesUsed, samplesUsed, verb));
}

void ReportUsageError(const std::string& error) { WriteText(stderr, UsageErrorText(error)); }

void ReportStandardOutputFailure() {
  std::fprintf(stderr, "%scannot write the standard output\n", kProgram);
}

}  // namespace korvane::cli
