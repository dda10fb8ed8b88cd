// A window of a record's samples turned into the values the npz export
// stores (sample_values.h), straight into the caller's arrays: the core's
// block pipeline reads the window block by block and its worker threads
// fill the arrays' parts of those blocks, so that no copy of the samples
// outlives its block and memory beyond the arrays stays at the pipeline's
// few buffers.
#pragma once

#include <atomic>
#include <cstdint>

#include "conversion/job/conversion_result.h"
#include "conversion/input/wave_record.h"

namespace korvane::python {

struct CaptureWindow {
  std::int64_t first = 0;  // the record's sample at times[0]
  std::int64_t count = 0;  // samples asked for
};

// Fills times[k] and amplitudes[k] with the values of sample window.first + k
// for k < window.count, read from record's input. cancel (may be null) stops
// it between blocks (kCancelled); *samplesDone (may be null) counts the
// samples filled so far, for a progress display. Returns kOk with
// sampleBytesRead the window's bytes read (fewer where the file shrank
// meanwhile: the arrays hold only that many), or the input's failure.
ConversionResult FillCaptureArrays(const WaveRecord& record, const CaptureWindow& window,
                                   double* times, float* amplitudes,
                                   const std::atomic<bool>* cancel,
                                   std::atomic<std::int64_t>* samplesDone);

}  // namespace korvane::python
