// The one-line reports on standard error: why an input failed, in plain words
// with the system's reason, and the warning for a file longer than one
// conversion reads.
#pragma once

#include <cstdint>
#include <string>

#include "conversion/conversion_result.h"

namespace korvane::cli {

// "cannot open: No such file or directory", "120 bytes, shorter than the
// 200-byte header", "cannot write out.csv: No space left on device (nothing
// was appended)", ... output is named as the user gave it.
std::string FailureReason(const ConversionResult& result, const std::string& output);

// "korvane-convert: INPUT: REASON" on standard error.
void ReportFailure(const std::string& input, const std::string& reason);

// The warning for an input whose sample area went past the cap: how many
// sample bytes (and samples) were used and how many were left out. verb is
// what happened to the used ones ("converted", "drawn").
void ReportTruncation(const std::string& input, std::int64_t inputBytes,
                      std::int64_t sampleBytesUsed, std::int64_t samplesUsed, const char* verb);

// The system's reason for an errno-style code.
std::string SystemReason(int error);

}  // namespace korvane::cli
