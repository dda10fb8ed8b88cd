// One loaded waveform as every writer and report sees it: the header, its
// settings in the legacy precision with the time and amplitude steps derived
// from them, and a view of the samples.
#pragma once

#include <cstdint>

#include "conversion/derived_quantities.h"
#include "conversion/wave_header.h"

namespace korvane {

struct SampleView {
  const unsigned char* bytes = nullptr;  // null when only the header was read
  std::int64_t count = 0;                // whole samples; a partial one is left out
  int width = 2;                         // bytes per sample
};

struct WaveRecord {
  WaveHeader header{};
  DerivedQuantities quantities;
  SampleView samples;
};

// The record of header and sampleBytes bytes of samples at samples (which
// may be null when the samples were not loaded).
inline WaveRecord MakeWaveRecord(const WaveHeader& header, const unsigned char* samples,
                                 std::int64_t sampleBytes) {
  WaveRecord record;
  record.header = header;
  record.quantities = ComputeDerivedQuantities(header);
  record.samples.bytes = samples;
  record.samples.width = record.quantities.sampleWidth;
  record.samples.count = sampleBytes > 0 ? sampleBytes / record.samples.width : 0;
  return record;
}

}  // namespace korvane
