#include "export/sample_values.h"

#include "conversion/derived_quantities.h"

namespace korvane {

// SampleTime's i x step, with i = firstSample + k computed in double as
// firstSample + k: exact below 2^53, so the same double, and with k a 32-bit
// integer the processor converts several at a time.
void FillSampleTimes(const WaveRecord& record, std::int64_t firstSample, std::int64_t count,
                     double* times) {
  const double step = record.quantities.timeStep;
  constexpr std::int64_t kRun = std::int64_t{1} << 30;
  for (std::int64_t done = 0; done < count; done += kRun) {
    const double base = static_cast<double>(firstSample + done);
    const std::int32_t run = static_cast<std::int32_t>(count - done < kRun ? count - done : kRun);
    double* out = times + done;
    for (std::int32_t k = 0; k < run; ++k) out[k] = (base + static_cast<double>(k)) * step;
  }
}

// The loops of SampleAmplitude without its per-sample call and width test:
// the same arithmetic, a block at a time.
void FillSampleAmplitudes(const WaveRecord& record, const SampleView& block, float* amplitudes) {
  const double step = record.quantities.amplitudeStep;
  if (block.width == 4) {
    for (std::int64_t k = 0; k < block.count; ++k) {
      amplitudes[k] = static_cast<float>(AmplitudeOf32(Sample32At(block.bytes, k), step));
    }
  } else {
    for (std::int64_t k = 0; k < block.count; ++k) {
      amplitudes[k] = static_cast<float>(AmplitudeOf16(Sample16At(block.bytes, k), step));
    }
  }
}

}  // namespace korvane
