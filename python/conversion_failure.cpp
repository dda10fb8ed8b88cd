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
      // The name as os.fsdecode gives it, whatever bytes it holds.
      const pybind11::object path =
          pybind11::reinterpret_steal<pybind11::object>(PyUnicode_DecodeFSDefaultAndSize(
              failure.path.data(), static_cast<Py_ssize_t>(failure.path.size())));
      if (!path) throw pybind11::error_already_set();
      // The class gives the subclass its errno names (FileNotFoundError, ...).
      const pybind11::object error = errorClass(code, failure.reason, path);
      PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    }
  });
}

}  // namespace korvane::python
