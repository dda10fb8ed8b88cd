// korvane._korvane, the native part of the Python package korvane: the
// entries the package's Python part builds its API on (korvane/__init__.py
// documents that API).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "python/capture_load.h"
#include "python/conversion_failure.h"
#include "python/convert_function.h"
#include "python/raw_values.h"
#include "python/sample_bounds.h"

namespace py = pybind11;

// Runs once, when the interpreter first imports the module. No argument is given a default, so a
// caller has to pass each one, None included; defaults belong to the Python part.
PYBIND11_MODULE(_korvane, module) {
  module.doc() = "The native part of korvane; use the package korvane itself.";
  korvane::python::RegisterConversionFailure();
  module.def("load", &korvane::python::LoadCapture, py::arg("path"), py::arg("whole"),
             py::arg("start"), py::arg("stop"),
             "The record's fields and the arrays of the samples start:stop.");
  module.def("describe", &korvane::python::DescribeCapture, py::arg("path"), py::arg("whole"),
             "The record's fields without its samples.");
  module.def("report", &korvane::python::ReportCapture, py::arg("path"), py::arg("whole"),
             "The header report of --info --json: its fields as one JSON object.");
  // pybind11 pairs these names with ConvertCapture's parameters purely by position. Swapping whole
  // and wav_volts, both bool, would still compile and quietly exchange their meaning, so keep this
  // list in the order of the declaration.
  module.def("convert", &korvane::python::ConvertCapture, py::arg("input"), py::arg("output"),
             py::arg("format"), py::arg("overwrite"), py::arg("rows"), py::arg("whole"),
             py::arg("wav_volts"), py::arg("start"), py::arg("stop"), py::arg("progress"),
             "Converts input into output as korvane-convert -f FORMAT -o OUTPUT INPUT does.");
  // raw is taken as a numpy array and not converted: a plain list raises TypeError before
  // ScaleRawSamples runs, which then checks dtype and layout itself.
  module.def("scale_raw_samples", &korvane::python::ScaleRawSamples, py::arg("raw"),
             py::arg("amplitude_step"), "The amplitudes of raw int16 or int32 samples.");
  module.def("sample_times", &korvane::python::SampleTimesOf, py::arg("time_step"),
             py::arg("first"), py::arg("count"),
             "The times of samples first .. first + count - 1.");
  module.def("parse_sample_bound", &korvane::python::ParseBound, py::arg("text"),
             "The bound a text names: an int index, a float time in seconds, or None.");
  // start and stop pass as plain objects, so an int beyond 64 bits reaches BoundOf and is clipped
  // there; the same int as sample_count raises TypeError.
  module.def("resolve_sample_window", &korvane::python::ResolveWindow, py::arg("start"),
             py::arg("stop"), py::arg("sample_count"), py::arg("time_step"),
             "(first, count) of the window, or None when a time meets no positive time step.");
}
