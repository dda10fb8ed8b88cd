// One input converted into one output as korvane-convert converts each of
// its inputs (the same refusals, writers, modules and options), with the
// reason of a failure worded as it reports it but nothing printed: for
// callers that report in their own way (the Python module).
#pragma once

#include <atomic>
#include <string>

#include "cli/command_line.h"
#include "conversion/conversion_result.h"

namespace korvane::cli {

struct SingleConversion {
  ConversionResult result;
  // Why it failed (FailureReason's words, or a refusal's, or a module that
  // could not be loaded); "" when result.ok().
  std::string reason;
};

// Converts input into output in line's format, with its rows, overwrite and
// whole. cancel (may be null) stops it as ConversionOptions::cancel does;
// the percent goes to ConversionProgress as the conversion goes.
SingleConversion ConvertSingleInput(const CommandLine& line, const std::string& input,
                                    const std::string& output, const std::atomic<bool>* cancel);

}  // namespace korvane::cli
