// Values of raw samples the caller holds (a memory-mapped file's), made on
// access: for a capture too large to load whole, a stretch at a time.
#pragma once

#include <cstdint>

#include <pybind11/numpy.h>

namespace korvane::python {

// The amplitudes (float32) of the contiguous int16 or int32 samples in raw,
// as the npz export stores them for a record of that amplitude step.
pybind11::array_t<float> ScaleRawSamples(const pybind11::array& raw, double amplitudeStep);

// The times (float64) of samples first .. first + count - 1.
pybind11::array_t<double> SampleTimesOf(double timeStep, std::int64_t first, std::int64_t count);

}  // namespace korvane::python
