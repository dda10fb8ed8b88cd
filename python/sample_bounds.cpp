/*
 * Carries window bounds between Python objects and the application layer's SampleBound. The Python
 * type holds the meaning: int 2 is sample 2, float 2.0 is two seconds. ResolveWindow passes both
 * bounds through BoundOf before resolving them.
 */
#include "python/sample_bounds.h"

#include <limits>

namespace korvane::python {

using application::SampleBound;

pybind11::object ParseBound(const std::string& text) {
  SampleBound bound;
  if (!application::ParseSampleBound(text, &bound)) return pybind11::none();
  if (bound.kind == SampleBound::Kind::kIndex) return pybind11::int_(bound.index);
  return pybind11::float_(bound.seconds);
}

SampleBound BoundOf(const pybind11::object& bound) {
  if (bound.is_none()) return SampleBound{};
  if (pybind11::isinstance<pybind11::float_>(bound)) {
    return SampleBound{SampleBound::Kind::kSeconds, 0, bound.cast<double>()};
  }
  int overflow = 0;
  long long index = PyLong_AsLongLongAndOverflow(bound.ptr(), &overflow);
  // -1 is also a valid index, so only a pending Python error, such as the TypeError for a str,
  // marks failure. Overflow sets no error: 2**70 returns -1 with overflow 1 and becomes
  // 9223372036854775807 below.
  if (index == -1 && PyErr_Occurred()) throw pybind11::error_already_set();
  if (overflow != 0) {
    index = overflow > 0 ? std::numeric_limits<long long>::max()
                         : std::numeric_limits<long long>::min();
  }
  return SampleBound{SampleBound::Kind::kIndex, index, 0};
}

pybind11::object ResolveWindow(const pybind11::object& start, const pybind11::object& stop,
                               std::int64_t sampleCount, double timeStep) {
  application::WindowRange range;
  const application::SampleWindow window{BoundOf(start), BoundOf(stop)};
  if (application::ResolveSampleWindow(window, sampleCount, timeStep, &range) ==
      application::WindowProblem::kNoTimeStep) {
    return pybind11::none();
  }
  return pybind11::make_tuple(range.first, range.count);
}

}  // namespace korvane::python
