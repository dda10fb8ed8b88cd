#include "python/conversion_failure.h"

namespace korvane::python {

void RegisterConversionFailure() {
  pybind11::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const ConversionFailure& failure) {
      // The class lives in the package's Python part, which imports this
      // module first; it is looked up only when there is something to raise.
      const pybind11::object errorClass =
          pybind11::module_::import("korvane.errors").attr("ConversionError");
      const pybind11::object code = failure.systemError != 0
                                        ? pybind11::object(pybind11::int_(failure.systemError))
                                        : pybind11::object(pybind11::none());
      const pybind11::object error = errorClass(code, failure.reason, failure.path);
      PyErr_SetObject(errorClass.ptr(), error.ptr());
    }
  });
}

}  // namespace korvane::python
