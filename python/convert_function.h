// The module's converting entry: one input into one output, exactly as
// korvane-convert converts it given the same options.
#pragma once

#include <string>
#include <vector>

#include <pybind11/pybind11.h>

namespace korvane::python {

// options: korvane-convert's own options (-f, --overwrite, --rows, --whole),
// parsed by its parser, so that a format chosen by the output's extension
// and every refusal of a combination are its. A usage error raises
// ValueError with its words; a failed conversion throws ConversionFailure.
// progress (None or a callable) is called with the percent, with the GIL,
// on the calling thread, whenever it changed.
void ConvertCapture(const std::string& input, const std::string& output,
                    const std::vector<std::string>& options, const pybind11::object& progress);

}  // namespace korvane::python
