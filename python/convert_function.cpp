#include "python/convert_function.h"

#include "cli/command_line.h"
#include "cli/format_conversion.h"
#include "conversion/pipeline/convert.h"
#include "python/conversion_failure.h"
#include "python/released_run.h"

namespace korvane::python {

void ConvertCapture(const std::string& input, const std::string& output,
                    const std::vector<std::string>& options, const pybind11::object& progress) {
  std::vector<std::string> arguments = options;
  arguments.insert(arguments.end(), {"-q", "-o", output, "--", input});
  const cli::ParseOutcome parsed = cli::ParseCommandLine(arguments);
  if (!parsed.ok) throw pybind11::value_error(parsed.error);

  const cli::CommandLine& line = parsed.commandLine;
  cli::FormatRequest request;
  request.rows = line.rows;
  request.overwrite = line.overwrite;
  request.whole = line.whole;
  request.wavVolts = line.wavVolts;
  // Its own counter: another Python thread may be converting meanwhile.
  std::atomic<int> percent{0};
  request.progress = &percent;
  cli::FormatConversion done;
  int reported = -1;
  const auto report = [&] {
    if (progress.is_none()) return;
    const int now = percent.load(std::memory_order_relaxed);
    if (now == reported) return;
    reported = now;
    progress(now);
  };
  RunReleasingGil(
      [&](const std::atomic<bool>* cancel) {
        cli::FormatRequest cancellable = request;
        cancellable.cancel = cancel;
        done = cli::ConvertToFormat(input, output, *line.format, cancellable);
      },
      report);
  if (!done.ok()) {
    throw ConversionFailure{done.result.systemError, done.reason, input};
  }
  if (!progress.is_none() && reported != 100) progress(100);
}

}  // namespace korvane::python
