// Reduces millions of samples to what a picture a few thousand pixels wide
// can show without losing a single peak: for each column, the lowest and the
// highest sample, in the order they occur.
#pragma once

#include <cstdint>
#include <vector>

#include "conversion/input/wave_record.h"

namespace korvane::application {

struct SamplePoint {
  std::int64_t index;  // position in the record
  std::int32_t raw;    // the sample as stored
};

// The same reduction over samples that arrive in order, block by block.
class MinMaxDecimator {
 public:
  // count samples in all (> 0) into columns (> 0) columns.
  MinMaxDecimator(std::int64_t count, int columns);
  // Takes the next samples (at most count in all).
  void Add(const SampleView& samples);
  // The points of the samples taken.
  std::vector<SamplePoint> Finish();

 private:
  void Take(std::int64_t index, std::int32_t value);
  void CloseColumn();

  std::int64_t count_;
  int columns_;
  bool keepAll_;
  std::int64_t next_ = 0;       // index of the next sample
  int column_ = 0;              // the column being filled
  std::int64_t columnEnd_ = 0;  // one past its last sample
  bool open_ = false;
  SamplePoint low_{0, 0};
  SamplePoint high_{0, 0};
  std::vector<SamplePoint> points_;
};

// samples holds count little-endian signed samples of sampleWidth bytes (2
// or 4). With at most 2 x columns samples every sample is kept.
std::vector<SamplePoint> DecimateMinMax(const unsigned char* samples, std::int64_t count,
                                        int sampleWidth, int columns);

}  // namespace korvane::application
