// What the Python capture tells about its record besides the arrays: the
// settings the exports store (as their JSON text) and the few values the
// capture has as attributes.
#pragma once

#include <string>

#include <pybind11/pybind11.h>

#include "conversion/input/wave_record.h"

namespace korvane::python {

// "settings_json" (the exports' settings of record, read from path), "unit",
// "time_step", "amplitude_step", "source", "column" (the plain csv's
// amplitude column), "sample_width", "record_samples" (the samples within
// the cap), "truncated".
pybind11::dict RecordFields(const WaveRecord& record, const std::string& path, bool truncated);

}  // namespace korvane::python
