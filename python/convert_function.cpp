#include "python/convert_function.h"

#include "cli/command_line.h"
#include "cli/single_conversion.h"
#include "conversion/convert.h"
#include "python/conversion_failure.h"
#include "python/released_run.h"

namespace korvane::python {

void ConvertCapture(const std::string& input, const std::string& output,
                    const std::vector<std::string>& options, const pybind11::object& progress) {
  std::vector<std::string> arguments = options;
  arguments.insert(arguments.end(), {"-q", "-o", output, "--", input});
  const cli::ParseOutcome parsed = cli::ParseCommandLine(arguments);
  if (!parsed.ok) throw pybind11::value_error(parsed.error);

  cli::SingleConversion done;
  int reported = -1;
  // Not the last conversion's end, before this one's first step.
  ConversionProgress.store(0, std::memory_order_relaxed);
  const auto report = [&] {
    if (progress.is_none()) return;
    const int percent = ConversionProgress.load(std::memory_order_relaxed);
    if (percent == reported) return;
    reported = percent;
    progress(percent);
  };
  RunReleasingGil(
      [&](const std::atomic<bool>* cancel) {
        done = cli::ConvertSingleInput(parsed.commandLine, input, output, cancel);
      },
      report);
  if (!done.result.ok()) {
    throw ConversionFailure{done.result.systemError, done.reason, input};
  }
  if (!progress.is_none() && reported != 100) progress(100);
}

}  // namespace korvane::python
