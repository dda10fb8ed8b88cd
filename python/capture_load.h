// The module's loading entries, as the package's Python part calls them:
// the record's fields with a window of its values, or the fields alone.
#pragma once

#include <string>

#include <pybind11/pybind11.h>

namespace korvane::python {

// The record at path (every sample when whole, else those within the cap)
// as RecordFields, plus "first" (the window's first sample) and the arrays
// "time" and "amplitude" of the samples start:stop (Python's slice rules,
// None for either end). Throws ConversionFailure.
pybind11::dict LoadCapture(const std::string& path, bool whole, const pybind11::object& start,
                           const pybind11::object& stop);

// The record's fields without reading a sample. Throws ConversionFailure.
pybind11::dict DescribeCapture(const std::string& path, bool whole);

// The header report of --info --json, its fields as one JSON object (the
// same text korvane-convert prints for them). Throws ConversionFailure.
std::string ReportCapture(const std::string& path, bool whole);

}  // namespace korvane::python
