// One input converted to one output in a chosen format, printing nothing:
// the step the command line takes for each input, and the entry for other
// callers (a language binding) that want korvane-convert's conversion and
// its words for a failure.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "cli/output_format.h"
#include "conversion/job/conversion_result.h"

namespace korvane::cli {

struct FormatRequest {
  std::int64_t rows = 0;   // --rows: at most this many data rows (0: no limit)
  bool overwrite = false;  // --overwrite: replace an existing output
  bool whole = false;      // --whole: every sample, past the legacy 256 MiB
  // When set and it becomes true, the conversion stops and restores the
  // output (kCancelled).
  const std::atomic<bool>* cancel = nullptr;
  // The entry of the format's module when the caller opened it already
  // (OpenWriterModule); else it is opened here.
  void* moduleEntry = nullptr;
  // The percent goes here; null: to ConversionProgress, which the command
  // line's bar follows. A caller running several conversions at once gives
  // each its own.
  std::atomic<int>* progress = nullptr;
};

struct FormatConversion {
  ConversionResult result;
  // Why it failed, in the words korvane-convert prints after "INPUT: ";
  // empty when it succeeded.
  std::string reason;

  bool ok() const { return reason.empty(); }
};

// Converts input into output as format, which the caller has checked is in
// this build (inThisBuild) and takes request's options (--rows only where
// it applies). A folder as input, an output that is the input, or a module
// that cannot be opened fail with their reason.
FormatConversion ConvertToFormat(const std::string& input, const std::string& output,
                                 const OutputFormat& format, const FormatRequest& request);

// Why input cannot even be tried (a folder, or the same file as output), or
// "" when it can.
std::string ReasonNotToConvert(const std::string& input, const std::string& output,
                               const OutputFormat& format);

// The sample bytes one conversion reads with or without --whole.
std::int64_t SampleByteLimit(bool whole);

}  // namespace korvane::cli
