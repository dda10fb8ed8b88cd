/*
 * Turns a stretch of raw integers into float32 amplitudes, and a range of sample numbers into
 * float64 times. Both functions check their arguments, allocate the result with the GIL held, then
 * release it while the export layer's routine fills the new array's bytes.
 */
#include "python/raw_values.h"

#include <stdexcept>

#include "export/sample_values.h"

namespace korvane::python {

pybind11::array_t<float> ScaleRawSamples(const pybind11::array& raw, double amplitudeStep) {
  const pybind11::dtype type = raw.dtype();
  const bool narrow = type.is(pybind11::dtype::of<std::int16_t>());
  if (!narrow && !type.is(pybind11::dtype::of<std::int32_t>())) {
    throw pybind11::type_error("raw samples are int16 or int32");
  }
  // The view has no stride, so gaps cannot be expressed: int16 data sliced [::2] steps 4 bytes
  // against an item size of 2 and is refused. With at most one sample the stride is never used,
  // hence ignored.
  if (raw.ndim() != 1 || (raw.strides(0) != raw.itemsize() && raw.shape(0) > 1)) {
    throw pybind11::value_error("raw samples must be one contiguous row");
  }
  SampleView view;
  view.bytes = static_cast<const unsigned char*>(raw.data());
  view.count = raw.shape(0);
  view.width = narrow ? 2 : 4;
  pybind11::array_t<float> amplitudes(view.count);
  if (view.count > 0) {
    auto* out = reinterpret_cast<unsigned char*>(amplitudes.mutable_data());
    pybind11::gil_scoped_release released;
    PutSampleAmplitudes(amplitudeStep, view, out);
  }
  return amplitudes;
}

pybind11::array_t<double> SampleTimesOf(double timeStep, std::int64_t first, std::int64_t count) {
  if (first < 0 || count < 0) throw pybind11::value_error("samples before the record's start");
  pybind11::array_t<double> times(count);
  if (count > 0) {
    auto* out = reinterpret_cast<unsigned char*>(times.mutable_data());
    pybind11::gil_scoped_release released;
    PutSampleTimes(timeStep, first, count, out);
  }
  return times;
}

}  // namespace korvane::python
