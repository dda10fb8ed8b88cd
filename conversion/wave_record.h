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

// Sample i of a sample area: signed, little-endian as the file stores it.
inline std::int16_t Sample16At(const unsigned char* samples, std::int64_t i) {
  const unsigned char* p = samples + 2 * i;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}
inline std::int32_t Sample32At(const unsigned char* samples, std::int64_t i) {
  const unsigned char* p = samples + 4 * i;
  return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                   std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
}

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
