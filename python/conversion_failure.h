// A failure the module raises as korvane.ConversionError (an OSError): the
// system's error code where there is one and the reason worded as
// korvane-convert words it.
#pragma once

#include <string>

#include <pybind11/pybind11.h>

namespace korvane::python {

struct ConversionFailure {
  int systemError = 0;  // errno-style, 0 when the system gave none
  std::string reason;
  std::string path;  // the file it is about
};

// Turns a thrown ConversionFailure into korvane.ConversionError.
void RegisterConversionFailure();

}  // namespace korvane::python
