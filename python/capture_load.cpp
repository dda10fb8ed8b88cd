#include "python/capture_load.h"

#include <cerrno>
#include <cstdint>

#include <pybind11/numpy.h>

#include "cli/failure_message.h"
#include "conversion/sample_source.h"
#include "conversion/wave_reader.h"
#include "export/ring_memory.h"
#include "python/available_memory.h"
#include "python/capture_arrays.h"
#include "python/conversion_failure.h"
#include "python/record_fields.h"
#include "python/released_run.h"

namespace korvane::python {

namespace {

std::int64_t SampleByteLimit(bool whole) {
  return whole ? kNoSampleByteLimit : kDefaultSampleByteLimit;
}

[[noreturn]] void Fail(const ConversionResult& result, const std::string& path) {
  // Only the input's failures come here: no output to name.
  throw ConversionFailure{result.systemError, cli::FailureReason(result, ""), path};
}

// The window start:stop of count samples, by Python's slice rules.
CaptureWindow WindowOf(const pybind11::object& start, const pybind11::object& stop,
                       std::int64_t count) {
  const pybind11::object slice =
      pybind11::reinterpret_steal<pybind11::object>(PySlice_New(start.ptr(), stop.ptr(), nullptr));
  if (!slice) throw pybind11::error_already_set();
  Py_ssize_t first = 0;
  Py_ssize_t end = 0;
  Py_ssize_t step = 0;
  if (PySlice_Unpack(slice.ptr(), &first, &end, &step) != 0) throw pybind11::error_already_set();
  const Py_ssize_t length =
      PySlice_AdjustIndices(static_cast<Py_ssize_t>(count), &first, &end, step);
  return CaptureWindow{first, length};
}

// A 1-d array of count values in memory of its own, on huge pages where the
// system has them (ring_memory.h), freed with the array. Not cleared: every
// value is filled before the array is handed out.
template <typename T>
pybind11::array_t<T> NewArray(std::int64_t count) {
  if (count == 0) return pybind11::array_t<T>(0);
  auto* memory = new RingMemory(AllocateRingMemory(static_cast<std::size_t>(count) * sizeof(T)));
  const pybind11::capsule owner(memory,
                                [](void* owned) { delete static_cast<RingMemory*>(owned); });
  return pybind11::array_t<T>(count, reinterpret_cast<T*>(memory->get()), owner);
}

}  // namespace

pybind11::dict DescribeCapture(const std::string& path, bool whole) {
  WaveRecord record;
  const ConversionResult result = LoadWaveHeader(path.c_str(), &record, SampleByteLimit(whole));
  if (!result.ok()) Fail(result, path);
  return RecordFields(record, path, result.samplesTruncated);
}

pybind11::dict LoadCapture(const std::string& path, bool whole, const pybind11::object& start,
                           const pybind11::object& stop) {
  WaveRecord record;
  // A pipe is copied first, so that its count is known before the arrays
  // are made, as the npz export does.
  ConversionResult opened =
      OpenWave(path.c_str(), SampleByteLimit(whole), nullptr, &record, StreamHandling::kCountFirst);
  if (opened.ok() && opened.sampleBytesRead < 1) opened.status = ConversionStatus::kNoSamples;
  if (!opened.ok()) Fail(opened, path);
  const CaptureWindow window = WindowOf(start, stop, record.samples.count);

  // Refused before a byte is read: the kernel would give the memory and
  // end the process once it is touched.
  const std::int64_t arrayBytes = window.count * 12;
  const std::int64_t available = AvailableMemoryBytes();
  if (available >= 0 && arrayBytes > available) {
    throw ConversionFailure{ENOMEM,
                            "its arrays need " + std::to_string(arrayBytes) +
                                " bytes, more than the " + std::to_string(available) +
                                " bytes of memory available: load a window (start, stop) "
                                "or the raw samples (raw=True)",
                            path};
  }
  pybind11::array_t<double> times;
  pybind11::array_t<float> amplitudes;
  try {
    times = NewArray<double>(window.count);
    amplitudes = NewArray<float>(window.count);
  } catch (const std::bad_alloc&) {
    ConversionResult noMemory;
    noMemory.status = ConversionStatus::kBufferUnavailable;
    throw ConversionFailure{ENOMEM, cli::FailureReason(noMemory, ""), path};
  }
  double* timeValues = times.mutable_data();
  float* amplitudeValues = amplitudes.mutable_data();
  ConversionResult filled;
  RunReleasingGil(
      [&](const std::atomic<bool>* cancel) {
        filled = FillCaptureArrays(record, window, timeValues, amplitudeValues, cancel, nullptr);
      },
      [] {});
  if (!filled.ok()) Fail(filled, path);

  pybind11::dict fields = RecordFields(record, path, record.source->cutAtLimit());
  fields["first"] = window.first;
  // Fewer where the file shrank while it was read.
  fields["filled"] = filled.sampleBytesRead / record.samples.width;
  fields["time"] = times;
  fields["amplitude"] = amplitudes;
  return fields;
}

}  // namespace korvane::python
