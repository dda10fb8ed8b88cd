// The window's bounds as the package passes them: None (the record's end),
// an int (a sample index) or a float (a time in seconds, as parsed), read
// and placed by the application layer's rules, so that a bound names the
// same sample in Python as on the command line.
#pragma once

#include <cstdint>

#include <pybind11/pybind11.h>

#include "application/sample_window.h"

namespace korvane::python {

// The bound a text names (ParseSampleBound): an int index, a float time
// in seconds, or None when the text names none.
pybind11::object ParseBound(const std::string& text);

// None, an int (clipped to what an int64 holds, which leaves a slice of
// any record as it is) or a float time as a SampleBound.
application::SampleBound BoundOf(const pybind11::object& bound);

// (first, count) of the window in a record of sampleCount samples
// timeStep apart (ResolveSampleWindow; count 0 when empty), or None when a
// bound is a time and the time step is not a positive number.
pybind11::object ResolveWindow(const pybind11::object& start, const pybind11::object& stop,
                               std::int64_t sampleCount, double timeStep);

}  // namespace korvane::python
