#include "python/capture_load.h"

#include <cerrno>
#include <cstdint>
#include <exception>
#include <functional>

#include <pybind11/numpy.h>

#include "application/convert_request.h"
#include "application/failure_message.h"
#include "application/file_checks.h"
#include "application/header_report.h"
#include "application/report_json.h"
#include "conversion/input/sample_source.h"
#include "conversion/input/wave_reader.h"
#include "export/ring_memory.h"
#include "python/available_memory.h"
#include "python/cancellable_input.h"
#include "python/capture_arrays.h"
#include "python/conversion_failure.h"
#include "python/record_fields.h"
#include "python/released_run.h"

namespace korvane::python {

namespace {

using application::SampleByteLimit;

[[noreturn]] void Fail(const ConversionResult& result, const std::string& path) {
  // Only the input's failures come here: no output to name.
  throw ConversionFailure{result.systemError, application::FailureReason(result, ""), path};
}

// A folder is refused in korvane-convert's words before it is opened.
void RefuseFolder(const std::string& path) {
  if (application::IsFolder(path))
    throw ConversionFailure{EISDIR, application::FolderInputReason(), path};
}

// start:stop as PySlice_Unpack gives it, before the record's count is known.
struct SliceBounds {
  Py_ssize_t start = 0;
  Py_ssize_t stop = 0;
};

SliceBounds BoundsOf(const pybind11::object& start, const pybind11::object& stop) {
  const pybind11::object slice =
      pybind11::reinterpret_steal<pybind11::object>(PySlice_New(start.ptr(), stop.ptr(), nullptr));
  if (!slice) throw pybind11::error_already_set();
  SliceBounds bounds;
  Py_ssize_t step = 0;
  if (PySlice_Unpack(slice.ptr(), &bounds.start, &bounds.stop, &step) != 0) {
    throw pybind11::error_already_set();
  }
  return bounds;
}

// The window of count samples the bounds give by Python's slice rules
// (PySlice_AdjustIndices with step 1, which touches no Python object).
CaptureWindow WindowOf(SliceBounds bounds, std::int64_t count) {
  const Py_ssize_t length =
      PySlice_AdjustIndices(static_cast<Py_ssize_t>(count), &bounds.start, &bounds.stop, 1);
  return CaptureWindow{bounds.start, length};
}

// Values in memory of their own, on huge pages where the system has them
// (ring_memory.h). Not cleared: every value is filled before the array is
// handed out.
RingMemory NewValues(std::int64_t count, std::size_t valueBytes) {
  if (count == 0) return RingMemory();
  return AllocateRingMemory(static_cast<std::size_t>(count) * valueBytes);
}

// The memory as a 1-d array of count values, which frees it.
template <typename T>
pybind11::array_t<T> ArrayOver(RingMemory memory, std::int64_t count) {
  if (count == 0) return pybind11::array_t<T>(0);
  auto* owned = new RingMemory(std::move(memory));
  const pybind11::capsule owner(owned, [](void* held) { delete static_cast<RingMemory*>(held); });
  return pybind11::array_t<T>(count, reinterpret_cast<T*>(owned->get()), owner);
}

// Runs work without the GIL (released_run.h); a ConversionFailure it
// throws is thrown again here.
void RunLoading(const std::function<void(const std::atomic<bool>* cancel)>& work) {
  std::exception_ptr failure;
  RunReleasingGil(
      [&](const std::atomic<bool>* cancel) {
        const CancelScope watched(cancel);
        try {
          work(cancel);
        } catch (...) {
          failure = std::current_exception();
        }
      },
      [] {});
  if (failure) std::rethrow_exception(failure);
}

// The header and what the file's size tells, without the GIL: a pipe is
// counted to its end.
ConversionResult ReadHeader(const std::string& path, bool whole, WaveRecord* record) {
  ConversionResult result;
  RunLoading([&](const std::atomic<bool>*) {
    RefuseFolder(path);
    result = LoadWaveHeader(path.c_str(), record, SampleByteLimit(whole), &OpenCancellableInput);
    if (!result.ok()) Fail(result, path);
  });
  return result;
}

}  // namespace

pybind11::dict DescribeCapture(const std::string& path, bool whole) {
  WaveRecord record;
  const ConversionResult result = ReadHeader(path, whole, &record);
  return RecordFields(record, path, result.samplesTruncated);
}

std::string ReportCapture(const std::string& path, bool whole) {
  WaveRecord record;
  const ConversionResult result = ReadHeader(path, whole, &record);
  return application::RenderReportFields(application::BuildHeaderReport(path, record, result));
}

pybind11::dict LoadCapture(const std::string& path, bool whole, const pybind11::object& start,
                           const pybind11::object& stop) {
  const SliceBounds bounds = BoundsOf(start, stop);
  WaveRecord record;
  CaptureWindow window;
  RingMemory times;
  RingMemory amplitudes;
  ConversionResult filled;
  RunLoading([&](const std::atomic<bool>* cancel) {
    RefuseFolder(path);
    // A pipe is copied first, so that its count is known before the arrays
    // are made, as the npz export does.
    ConversionResult opened = OpenWave(path.c_str(), SampleByteLimit(whole), &OpenCancellableInput,
                                       &record, StreamHandling::kCountFirst);
    if (opened.ok() && opened.sampleBytesRead < 1) opened.status = ConversionStatus::kNoSamples;
    if (!opened.ok()) Fail(opened, path);
    window = WindowOf(bounds, record.samples.count);

    // Refused before a sample is read: the kernel would give the memory
    // and end the process once it is touched.
    const std::int64_t arrayBytes = window.count * 12;
    const std::int64_t available = AvailableMemoryBytes();
    if (available >= 0 && arrayBytes > available) {
      throw ConversionFailure{ENOMEM,
                              "its arrays need " + std::to_string(arrayBytes) +
                                  " bytes, more than the " + std::to_string(available) +
                                  " bytes of memory available: load a window (start, stop) "
                                  "or the raw samples (korvane.open_raw)",
                              path};
    }
    try {
      times = NewValues(window.count, sizeof(double));
      amplitudes = NewValues(window.count, sizeof(float));
    } catch (const std::bad_alloc&) {
      ConversionResult noMemory;
      noMemory.status = ConversionStatus::kBufferUnavailable;
      throw ConversionFailure{ENOMEM, application::FailureReason(noMemory, ""), path};
    }
    filled = FillCaptureArrays(record, window, reinterpret_cast<double*>(times.get()),
                               reinterpret_cast<float*>(amplitudes.get()), cancel, nullptr);
    if (!filled.ok()) Fail(filled, path);
  });

  pybind11::dict fields = RecordFields(record, path, record.source->cutAtLimit());
  fields["first"] = window.first;
  // Fewer where the file shrank while it was read.
  fields["filled"] = filled.sampleBytesRead / record.samples.width;
  fields["time"] = ArrayOver<double>(std::move(times), window.count);
  fields["amplitude"] = ArrayOver<float>(std::move(amplitudes), window.count);
  return fields;
}

}  // namespace korvane::python
