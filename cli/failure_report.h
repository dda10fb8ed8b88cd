// The lines korvane-convert reports on standard error: every failure and
// warning as "korvane-convert: SUBJECT: REASON" (the reasons are worded in
// application/failure_message.h), and usage errors with the hint to --help.
#pragma once

#include <cstdint>
#include <string>

namespace korvane::cli {

// "korvane-convert: SUBJECT: REASON\n", the line of every failure.
std::string FailureLine(const std::string& subject, const std::string& reason);

// A mistake on the command line, and the hint to --help after it.
std::string UsageErrorText(const std::string& error);

// These print on standard error.
void ReportFailure(const std::string& subject, const std::string& reason);
// The warning for an input cut at the cap (TruncationWarningReason).
void ReportTruncation(const std::string& input, std::int64_t inputBytes,
                      std::int64_t sampleBytesUsed, std::int64_t samplesUsed, const char* verb);
void ReportUsageError(const std::string& error);
void ReportStandardOutputFailure();

}  // namespace korvane::cli
