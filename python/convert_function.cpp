#include "python/convert_function.h"

#include <cerrno>
#include <atomic>
#include <cstdint>

#include "application/convert_request.h"
#include "application/failure_message.h"
#include "python/cancellable_input.h"
#include "python/conversion_failure.h"
#include "python/output_snapshot.h"
#include "python/released_run.h"
#include "python/sample_bounds.h"

namespace korvane::python {

namespace {

using application::OutputFormat;
using application::RequestProblem;

// "'table', 'csv', ... or 'wav'": the names format= takes.
std::string FormatNames() {
  std::string names;
  const auto& formats = application::OutputFormats();
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if (i > 0) names += i + 1 == formats.size() ? " or " : ", ";
    names += std::string("'") + formats[i]->name + "'";
  }
  return names;
}

// A request's problem in the words of the keyword arguments (the command
// line's name its options).
std::string ProblemWords(RequestProblem problem, const OutputFormat& format,
                         const std::string& rows) {
  const std::string name = format.name;
  switch (problem) {
    case RequestProblem::kNone: break;
    case RequestProblem::kRowsNotAboveZero:
      return "rows must be a whole number from 1 to 999999999999999999, not " + rows;
    case RequestProblem::kRowsOnAppendedTable:
      return "rows does not apply to the legacy table (format='table'), which is never "
             "summarised";
    case RequestProblem::kRowsOnEverySampleFormat:
      return "rows does not apply to " + name + ", which stores every sample";
    case RequestProblem::kWavVoltsOnOtherFormat:
      return "wav_volts applies to wav only, not to " + name;
    case RequestProblem::kOverwriteOnAppendedTable:
      return "overwrite does not apply to the legacy table (format='table'), which is appended to";
    case RequestProblem::kFormatNotInThisBuild: return "format='" + name + "' is not in this build";
    case RequestProblem::kNotWrittenToAStream: break;  // "-" is a file's name here
  }
  return "";
}

// The format asked for, or the one the output's name chooses.
const OutputFormat& FormatOf(const pybind11::object& format, const std::string& output) {
  if (format.is_none()) return application::FormatForOutputName(output);
  const std::string name = pybind11::str(format);
  const OutputFormat* named = application::FormatNamed(name);
  if (named == nullptr) {
    throw pybind11::value_error("format must be one of " + FormatNames() + ", not '" + name + "'");
  }
  return *named;
}

// The row limit (0: none); past what an int64 holds is refused as too many.
std::int64_t RowsOf(const pybind11::object& rows, const OutputFormat& format) {
  if (rows.is_none()) return 0;
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(rows.ptr(), &overflow);
  if (value == -1 && PyErr_Occurred()) throw pybind11::error_already_set();
  if (overflow != 0 || application::RowLimitProblem(value) != RequestProblem::kNone) {
    throw pybind11::value_error(
        ProblemWords(RequestProblem::kRowsNotAboveZero, format, pybind11::str(rows)));
  }
  return value;
}

// The failure's reason, with the keyword where the command line names an option.
std::string FailureWords(const application::ConvertFailure& failure) {
  if (failure.kind == application::FailureKind::kOutput && failure.systemError == EEXIST) {
    return failure.path + " exists: pass overwrite=True to replace it";
  }
  if (failure.window != application::WindowProblem::kNone) {
    return application::WindowReason(failure.window, failure.recordSamples, {"start", "stop"});
  }
  return failure.reason;
}

pybind11::dict ResultOf(const application::ConvertOutcome& done, const OutputFormat& format) {
  pybind11::dict result;
  result["format"] = format.name;
  result["samples"] = done.samplesConverted;
  const bool writesRows = format.appends() || format.has(application::kSummarised);
  result["rows"] = writesRows ? pybind11::object(pybind11::int_(done.rowsWritten))
                              : pybind11::object(pybind11::none());
  result["window"] =
      pybind11::make_tuple(done.firstSample, done.firstSample + done.samplesConverted);
  result["cut_at_cap"] = done.cutAtCap;
  return result;
}

}  // namespace

pybind11::dict ConvertCapture(const std::string& input, const std::string& output,
                              const pybind11::object& format, bool overwrite,
                              const pybind11::object& rows, bool whole, bool wavVolts,
                              const pybind11::object& start, const pybind11::object& stop,
                              const pybind11::object& progress) {
  application::ConvertRequest request;
  request.input = input;
  request.output = output;
  request.format = &FormatOf(format, output);
  request.rows = RowsOf(rows, *request.format);
  request.overwrite = overwrite;
  request.whole = whole;
  request.wavVolts = wavVolts;
  request.window = application::SampleWindow{BoundOf(start), BoundOf(stop)};
  const RequestProblem problem = application::ValidateRequest(request);
  if (problem != RequestProblem::kNone) {
    throw pybind11::value_error(ProblemWords(problem, *request.format, pybind11::str(rows)));
  }
  // Its own counter: another Python thread may be converting meanwhile.
  std::atomic<int> percent{0};
  request.progress = &percent;
  application::ConvertOutcome done;
  int reported = -1;
  const auto report = [&] {
    if (progress.is_none()) return;
    const int now = percent.load(std::memory_order_relaxed);
    if (now == reported) return;
    reported = now;
    progress(now);
  };
  // A Python exception that comes once the output is complete (the callback
  // at 100, Ctrl-C as the conversion ends) leaves it as it was, as a failed
  // or cancelled conversion does.
  OutputSnapshot before(output, request.format->appends(), overwrite);
  try {
    RunReleasingGil(
        [&](const std::atomic<bool>* cancel) {
          const CancelScope watched(cancel);
          application::ConvertRequest cancellable = request;
          cancellable.cancel = cancel;
          cancellable.openInput = &OpenCancellableInput;
          done = application::Convert(cancellable);
        },
        report);
    if (done.succeeded() && !progress.is_none() && reported != 100) progress(100);
  } catch (const pybind11::error_already_set&) {
    if (done.succeeded()) before.Restore();
    throw;
  }
  if (!done.succeeded()) {
    // Said of the input, as korvane-convert's line is.
    throw ConversionFailure{done.failure.systemError, FailureWords(done.failure), input};
  }
  return ResultOf(done, *request.format);
}

}  // namespace korvane::python
