// The module's converting entry: one input into one output, exactly as
// korvane-convert converts it given the same format and options.
#pragma once

#include <string>

#include <pybind11/pybind11.h>

namespace korvane::python {

// format: a format's name, or None for the one the output's extension
// chooses; rows: None or the row limit; start and stop: the window's
// bounds (sample_bounds.h), resolved against the record as it is read. A request korvane-convert
// refuses raises ValueError in the words of the keyword arguments; a failed conversion throws
// ConversionFailure. progress (None or a callable) is called with the
// percent, with the GIL, on the calling thread, whenever it changed.
// Returns what was written: "format", "samples", "rows" (None for formats
// without rows), "window" (the first sample
// written and the one after the last) and "cut_at_cap". When the call
// raises, the output is as it was (OutputSnapshot).
pybind11::dict ConvertCapture(const std::string& input, const std::string& output,
                              const pybind11::object& format, bool overwrite,
                              const pybind11::object& rows, bool whole, bool wavVolts,
                              const pybind11::object& start, const pybind11::object& stop,
                              const pybind11::object& progress);

}  // namespace korvane::python
