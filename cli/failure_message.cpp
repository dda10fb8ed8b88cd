/*
 * Words a failed conversion as a short phrase and prints the failure and truncation lines on
 * standard error. The phrase is chosen by the result's status, with the system's words added where
 * an error code was kept; building it prints nothing. The reporters put the program's name and the
 * input before the text they are given.
 */
#include "cli/failure_message.h"

#include <cstdio>
#include <cstring>

#include "conversion/wave_header.h"

namespace korvane::cli {

// The text strerror returns may be overwritten by a later call, so it is copied into a string at
// once.
std::string SystemReason(int error) { return std::strerror(error); }

std::string FailureReason(const ConversionResult& result, const std::string& output) {
  // A zero code means the system gave no reason, and the text stays as it is.
  const auto withSystemReason = [&](std::string text) {
    if (result.systemError != 0) text += ": " + SystemReason(result.systemError);
    return text;
  };
  switch (result.status) {
    case ConversionStatus::kOk:
      break;
    case ConversionStatus::kInputOpenFailed:
      return withSystemReason("cannot open");
    case ConversionStatus::kInputReadFailed:
      return withSystemReason("cannot read");
    case ConversionStatus::kInputTooShort:
      // A negative count means the size is unknown, so the message leaves it out.
      if (result.inputBytes < 0) return "shorter than the 200-byte header";
      return std::to_string(result.inputBytes) + (result.inputBytes == 1 ? " byte" : " bytes") +
             ", shorter than the " + std::to_string(kHeaderSize) + "-byte header";
    case ConversionStatus::kNoSamples:
      return "no samples after the header";
    case ConversionStatus::kBufferUnavailable:
      return "not enough memory for the 256 MiB sample buffer";
    case ConversionStatus::kOutputOpenFailed:
      return withSystemReason("cannot open " + output);
    case ConversionStatus::kOutputWriteFailed:
      // The core cut the output back (or removed it when it created it).
      return withSystemReason("cannot write " + output) + " (nothing was appended)";
    case ConversionStatus::kCancelled:
      return "interrupted (nothing was appended to " + output + ")";
  }
  // Reached by kOk, which has no failure to word, and by a value outside the cases.
  return "unknown failure";
}

void ReportFailure(const std::string& input, const std::string& reason) {
  std::fprintf(stderr, "korvane-convert: %s: %s\n", input.c_str(), reason.c_str());
}

void ReportTruncation(const std::string& input, std::int64_t inputBytes,
                      std::int64_t sampleBytesUsed, std::int64_t samplesUsed, const char* verb) {
  std::string leftOut = "the bytes after them";
  if (inputBytes >= 0) {
    // The header's size is cast to keep the subtraction signed. With a 200-byte header, a
    // 1000-byte file and 700 bytes used, 100 are left.
    const std::int64_t rest =
        inputBytes - static_cast<std::int64_t>(kHeaderSize) - sampleBytesUsed;
    leftOut = std::to_string(rest) + (rest == 1 ? " byte" : " bytes") + " after them";
  }
  // The casts match %lld, as std::int64_t is plain long on some platforms.
  std::fprintf(stderr,
               "korvane-convert: %s: warning: only the first %lld sample bytes (%lld samples) "
               "were %s; %s were left out\n",
               input.c_str(), static_cast<long long>(sampleBytesUsed),
               static_cast<long long>(samplesUsed), verb, leftOut.c_str());
}

}  // namespace korvane::cli
