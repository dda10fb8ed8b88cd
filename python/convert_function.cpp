#include "python/convert_function.h"

#include <atomic>
#include <cstdint>

#include "application/convert_request.h"
#include "application/failure_message.h"
#include "python/conversion_failure.h"
#include "python/released_run.h"

namespace korvane::python {

namespace {

using application::RequestProblem;

// The format asked for, or the one the output's name chooses.
const application::OutputFormat& FormatOf(const pybind11::object& format,
                                          const std::string& output) {
  if (format.is_none()) return application::FormatForOutputName(output);
  const std::string name = pybind11::str(format);
  const application::OutputFormat* named = application::FormatNamed(name);
  if (named == nullptr) throw pybind11::value_error(application::UnknownFormatReason(name));
  return *named;
}

// The row limit (0: none); one past what an int64 holds is refused as too many.
std::int64_t RowsOf(const pybind11::object& rows, const application::OutputFormat& format) {
  if (rows.is_none()) return 0;
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(rows.ptr(), &overflow);
  if (value == -1 && PyErr_Occurred()) throw pybind11::error_already_set();
  if (overflow != 0 || application::RowLimitProblem(value) != RequestProblem::kNone) {
    throw pybind11::value_error(application::RequestProblemReason(RequestProblem::kRowsNotAboveZero,
                                                                  format, pybind11::str(rows)));
  }
  return value;
}

}  // namespace

void ConvertCapture(const std::string& input, const std::string& output,
                    const pybind11::object& format, bool overwrite, const pybind11::object& rows,
                    bool whole, bool wavVolts, const pybind11::object& progress) {
  application::ConvertRequest request;
  request.input = input;
  request.output = output;
  request.format = &FormatOf(format, output);
  request.rows = RowsOf(rows, *request.format);
  request.overwrite = overwrite;
  request.whole = whole;
  request.wavVolts = wavVolts;
  const RequestProblem problem = application::ValidateRequest(request);
  if (problem != RequestProblem::kNone) {
    throw pybind11::value_error(
        application::RequestProblemReason(problem, *request.format, pybind11::str(rows)));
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
  RunReleasingGil(
      [&](const std::atomic<bool>* cancel) {
        application::ConvertRequest cancellable = request;
        cancellable.cancel = cancel;
        done = application::Convert(cancellable);
      },
      report);
  if (!done.succeeded()) {
    // Said of the input, as korvane-convert's line is.
    throw ConversionFailure{done.failure.systemError, done.failure.reason, input};
  }
  if (!progress.is_none() && reported != 100) progress(100);
}

}  // namespace korvane::python
