#include "export/sample_values.h"

#include "conversion/derived_quantities.h"
#include "conversion/sample_summary.h"

namespace korvane {

void FillSampleTimes(const WaveRecord& record, std::int64_t firstSample, std::int64_t count,
                     double* times) {
  for (std::int64_t k = 0; k < count; ++k) times[k] = SampleTime(record, firstSample + k);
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
