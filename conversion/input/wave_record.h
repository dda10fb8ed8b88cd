// One waveform as every writer and report sees it: the header, its settings
// in the legacy precision with the time and amplitude steps derived from
// them, and its samples: a view of them in memory, or (for a conversion) the
// open input they are read from block by block (sample_blocks.h).
#pragma once

#include <cstdint>
#include <memory>

#include "conversion/input/derived_quantities.h"
#include "conversion/input/wave_header.h"

namespace korvane {

class SampleSource;

struct SampleView {
  const unsigned char* bytes = nullptr;  // null when not in memory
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

// Where a record's samples lie in the record they were cut from (a window
// of samples): they keep their times there, and the exports say so.
struct RecordWindow {
  bool set = false;
  std::int64_t first = 0;       // the index of samples' first in the whole record
  std::int64_t wholeCount = 0;  // the whole record's samples
};

struct WaveRecord {
  WaveHeader header{};
  DerivedQuantities quantities;
  // The samples; when window.set, those of the window (bytes, when in
  // memory, at its first sample).
  SampleView samples;
  // Set when samples.bytes is null and the samples are to be read from the
  // input; shared by copies of the record. It reads the whole record's
  // samples: a window's are read from window.first on.
  std::shared_ptr<SampleSource> source;
  RecordWindow window;
};

// The index in the whole record of sample i of record's samples: the index
// its time is computed from.
inline std::int64_t WholeRecordIndex(const WaveRecord& record, std::int64_t i) {
  return record.window.first + i;
}

// The window of count samples from first (both within record's samples) of
// record, which is no window itself.
inline WaveRecord WindowOfRecord(const WaveRecord& record, std::int64_t first, std::int64_t count) {
  WaveRecord window = record;
  if (window.samples.bytes != nullptr) window.samples.bytes += first * record.samples.width;
  window.samples.count = count;
  window.window = RecordWindow{true, first, record.samples.count};
  return window;
}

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
