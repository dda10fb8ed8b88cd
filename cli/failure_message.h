// Every text korvane-convert reports on standard error: why an input failed,
// in plain words with the system's reason; the warning for a file longer than
// one conversion reads; usage errors; and the lines that carry them.
#pragma once

#include <cstdint>
#include <string>

#include "conversion/job/conversion_result.h"

namespace korvane::cli {

// "cannot open: No such file or directory", "120 bytes, shorter than the
// 200-byte header", "cannot write out.csv: No space left on device (nothing
// was appended)", ... output is named as the user gave it.
// appended: the output is the legacy table, appended to; otherwise a new file
// that replaces nothing unless asked ("... (OUT was left as it was)" where
// outputExisted, "OUT exists: give --overwrite to replace it").
std::string FailureReason(const ConversionResult& result, const std::string& output,
                          bool appended = true, bool outputExisted = true);

// The reasons an input is refused before it is read.
std::string FolderInputReason();
std::string TableOverInputReason(const std::string& output);
std::string OutputOverInputReason(const std::string& output);
std::string PictureOverInputReason(const std::string& picture);

// "cannot write PICTURE: REASON" for a picture that could not be written.
std::string PictureWriteReason(const std::string& picture, int error);

// "cannot use as the output folder: REASON", about the -d folder.
std::string OutputFolderReason(int error);

// "cannot load the mat writer (LOADER'S WORDS)", about a writer module the
// program opens (said of its file name).
std::string ModuleLoadReason(const char* format, const std::string& loaderError);

// "korvane-convert: SUBJECT: REASON\n", the line of every failure.
std::string FailureLine(const std::string& subject, const std::string& reason);

// The warning line for an input whose sample area went past the cap: how many
// sample bytes (and samples) were used and how many were left out
// (inputBytes < 0: unknown), and the option that reads them all. verb is
// what happened to the used ones ("converted", "drawn").
std::string TruncationWarning(const std::string& input, std::int64_t inputBytes,
                              std::int64_t sampleBytesUsed, std::int64_t samplesUsed,
                              const char* verb);

// The warning line for an input that grew or shrank while it was converted
// (result.inputResized): its sizes before and after, and the sample bytes
// and rows that were converted.
std::string ResizedInputWarning(const std::string& input, const ConversionResult& result);

// A mistake on the command line, and the hint to --help after it.
std::string UsageErrorText(const std::string& error);

// These print the texts above on standard error.
void ReportFailure(const std::string& subject, const std::string& reason);
void ReportTruncation(const std::string& input, std::int64_t inputBytes,
                      std::int64_t sampleBytesUsed, std::int64_t samplesUsed, const char* verb);
void ReportResizedInput(const std::string& input, const ConversionResult& result);
void ReportUsageError(const std::string& error);
void ReportStandardOutputFailure();

// The system's reason for an errno-style code.
std::string SystemReason(int error);

}  // namespace korvane::cli
