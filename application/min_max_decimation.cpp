/*
 * Thins samples to at most two points a column, the lowest and the highest. Add numbers the
 * samples across blocks and hands each to Take, which closes a column once an index passes its
 * end. Finish closes the last column and moves the points out, so it is called once, after the
 * last Add.
 */
#include "application/min_max_decimation.h"

namespace korvane::application {

MinMaxDecimator::MinMaxDecimator(std::int64_t count, int columns)
    : count_(count), columns_(columns), keepAll_(count <= 2 * static_cast<std::int64_t>(columns)) {
  points_.reserve(
      static_cast<std::size_t>(keepAll_ ? count : 2 * static_cast<std::int64_t>(columns)));
}

void MinMaxDecimator::Add(const SampleView& samples) {
  for (std::int64_t i = 0; i < samples.count && next_ < count_; ++i) {
    const std::int32_t value =
        samples.width == 4 ? Sample32At(samples.bytes, i) : Sample16At(samples.bytes, i);
    Take(next_++, value);
  }
}

void MinMaxDecimator::Take(std::int64_t index, std::int32_t value) {
  if (keepAll_) {
    points_.push_back({index, value});
    return;
  }
  while (index >= columnEnd_) {
    // Columns hold count x column / columns .. count x (column + 1) / columns.
    CloseColumn();
    // For 10 samples in 4 columns the ends are 2, 5, 7 and 10, so rounding spreads the remainder
    // and the last column ends at count_.
    columnEnd_ = count_ * (column_ + 1) / columns_;
    ++column_;
  }
  if (!open_) {
    low_ = high_ = {index, value};
    open_ = true;
    return;
  }
  // Strict comparisons keep the earliest of equal extremes; a flat column thus yields a single
  // point.
  if (value < low_.raw) low_ = {index, value};
  if (value > high_.raw) high_ = {index, value};
}

void MinMaxDecimator::CloseColumn() {
  if (!open_) return;
  // In time order, so the trace goes through both as the signal did.
  const bool lowFirst = low_.index <= high_.index;
  points_.push_back(lowFirst ? low_ : high_);
  if (low_.index != high_.index) points_.push_back(lowFirst ? high_ : low_);
  open_ = false;
}

std::vector<SamplePoint> MinMaxDecimator::Finish() {
  CloseColumn();
  return std::move(points_);
}

std::vector<SamplePoint> DecimateMinMax(const unsigned char* samples, std::int64_t count,
                                        int sampleWidth, int columns) {
  if (count <= 0 || columns <= 0) return {};
  MinMaxDecimator decimator(count, columns);
  SampleView all;
  all.bytes = samples;
  all.count = count;
  all.width = sampleWidth;
  decimator.Add(all);
  return decimator.Finish();
}

}  // namespace korvane::application
