// Reduces millions of samples to what a picture a few thousand pixels wide
// can show without losing a single peak: for each column, the lowest and the
// highest sample, in the order they occur.
#pragma once

#include <cstdint>
#include <vector>

namespace korvane::cli {

struct SamplePoint {
  std::int64_t index;  // position in the record
  std::int32_t raw;    // the sample as stored
};

// samples holds count little-endian signed samples of sampleWidth bytes (2
// or 4). With at most 2 x columns samples every sample is kept.
std::vector<SamplePoint> DecimateMinMax(const unsigned char* samples, std::int64_t count,
                                        int sampleWidth, int columns);

}  // namespace korvane::cli
