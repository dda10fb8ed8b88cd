/*
 * Thins out a record by splitting it into near-equal runs of samples, one for each column, and
 * keeping the extremes of each run. DecimateMinMax rejects empty requests and picks the sample
 * reader once; the Decimate template then does the work without testing the width for each sample.
 */
#include "cli/min_max_decimation.h"

#include "conversion/wave_record.h"

namespace korvane::cli {

namespace {

struct Sample16 {
  static std::int32_t At(const unsigned char* samples, std::int64_t i) {
    return Sample16At(samples, i);
  }
};

struct Sample32 {
  static std::int32_t At(const unsigned char* samples, std::int64_t i) {
    return Sample32At(samples, i);
  }
};

template <typename Sample>
std::vector<SamplePoint> Decimate(const unsigned char* samples, std::int64_t count, int columns) {
  std::vector<SamplePoint> points;
  // Beyond this limit every column covers at least two samples, so reading the one at begin below
  // is always valid.
  if (count <= 2 * static_cast<std::int64_t>(columns)) {
    points.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) points.push_back({i, Sample::At(samples, i)});
    return points;
  }
  points.reserve(2 * static_cast<std::size_t>(columns));
  for (int column = 0; column < columns; ++column) {
    // Each end is the next column's begin, so no sample is skipped or read twice: 10 samples in 3
    // columns split at 0, 3, 6 and 10. The multiplication is done in 64 bits, before the division.
    const std::int64_t begin = count * column / columns;
    const std::int64_t end = count * (column + 1) / columns;
    SamplePoint low{begin, Sample::At(samples, begin)};
    SamplePoint high = low;
    for (std::int64_t i = begin + 1; i < end; ++i) {
      const std::int32_t value = Sample::At(samples, i);
      // Strict comparisons keep the first of equal values. In a flat column low and high therefore
      // stay the same sample, and only one point is added.
      if (value < low.raw) low = {i, value};
      if (value > high.raw) high = {i, value};
    }
    // In time order, so the trace goes through both as the signal did.
    const bool lowFirst = low.index <= high.index;
    points.push_back(lowFirst ? low : high);
    if (low.index != high.index) points.push_back(lowFirst ? high : low);
  }
  return points;
}

}  // namespace

std::vector<SamplePoint> DecimateMinMax(const unsigned char* samples, std::int64_t count,
                                        int sampleWidth, int columns) {
  if (count <= 0 || columns <= 0) return {};
  return sampleWidth == 4 ? Decimate<Sample32>(samples, count, columns)
                          : Decimate<Sample16>(samples, count, columns);
}

}  // namespace korvane::cli
