// The values the binary exports store for a block of samples, computed from
// the block's raw samples as the legacy table computes them before printing:
// the time of sample i as the double i x time step (SampleTime) and the
// amplitude as the float the table formats (SampleAmplitude).
#pragma once

#include <cstdint>

#include "conversion/input/wave_record.h"
#include "conversion/processor/processor_features.h"

namespace korvane {

// Where the Fill functions store the values: in the cache, or past it for
// blocks another thread hands to the kernel (past_cache.h).
enum class ValueStores { kCached, kPastCache };

// times[k] = the time of record's sample firstSample + k (its whole
// record's index), for k < count.
void FillSampleTimes(const WaveRecord& record, std::int64_t firstSample, std::int64_t count,
                     double* times, ValueStores stores = ValueStores::kCached);

// amplitudes[k] = the amplitude of the block's sample k, for k < block.count.
void FillSampleAmplitudes(const WaveRecord& record, const SampleView& block, float* amplitudes,
                          ValueStores stores = ValueStores::kCached);

// The same values as the files store them, IEEE little-endian at out (which
// need not be aligned): 8 bytes per time, 4 per amplitude.
void PutSampleTimes(double timeStep, std::int64_t firstSample, std::int64_t count,
                    unsigned char* out);
void PutSampleAmplitudes(double amplitudeStep, const SampleView& block, unsigned char* out);

// The loops behind the four functions above, with their contracts (the
// record given as its steps), built twice: plainly, and in the AVX2
// registers of x86-64 processors that have them. The functions above take
// the loops chosen for this processor; tests call each directly.
struct SampleValueLoops {
  const char* name;  // "wide" or "plain"
  void (*putTimes)(double timeStep, std::int64_t firstSample, std::int64_t count,
                   unsigned char* out);
  void (*putAmplitudes)(double amplitudeStep, const SampleView& block, unsigned char* out);
  void (*fillTimes)(double timeStep, std::int64_t firstSample, std::int64_t count, double* times,
                    ValueStores stores);
  void (*fillAmplitudes)(double amplitudeStep, const SampleView& block, float* amplitudes,
                         ValueStores stores);
};
// The loops: the wide ones where they run (null in a build for processors
// that cannot have them, not x86-64), else the plain ones.
const FastPath<SampleValueLoops>& SampleValuePath();

}  // namespace korvane
