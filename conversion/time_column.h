// The time column of a table, i x step, and where its printed text repeats.
// Its values are monotonic in i, and so is their printed text: when two rows
// print the same time, so does every row between them. Past ten million
// rows, seven digits no longer tell neighbouring rows apart, so a run of rows
// shares one text. The end of a run is predicted from the text's rounding
// boundary and then confirmed by formatting the rows on both sides of it
// (binary search when the guess was wrong), so every row still prints
// exactly its own value.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "conversion/number_format.h"

namespace korvane {

// The "%e" text of one time value, with its length.
struct TimeText {
  char text[kMaxExponentialLength];
  unsigned char length = 0;
  bool operator==(const TimeText& other) const {
    return length == other.length && std::memcmp(text, other.text, length) == 0;
  }
  bool operator!=(const TimeText& other) const { return !(*this == other); }
};

class TimeColumn {
 public:
  explicit TimeColumn(double step)
      : step_(step), predictable_(std::isfinite(step) && step != 0.0) {}

  TimeText At(std::int64_t row) const {
    TimeText t;
    const double value = static_cast<double>(row) * step_;
    t.length = static_cast<unsigned char>(FormatExponential(value, t.text) - t.text);
    return t;
  }

  // Whether rows from `row` on share their texts in runs long enough to be
  // worth finding, and up to which row (the end of the value's decade) that
  // answer holds. Only speed depends on it: each row prints its own value
  // either way.
  bool RunsWorthFinding(std::int64_t row, std::int64_t last, std::int64_t* until) const;

  // The first row after `row` (whose text is `text`) that prints differently,
  // or `last`; *next receives that row's text when it is below `last`.
  std::int64_t RunEnd(std::int64_t row, const TimeText& text, std::int64_t last,
                      TimeText* next) const;

 private:
  std::int64_t FirstDifferent(std::int64_t same, std::int64_t different, const TimeText& text,
                              TimeText* next) const;
  std::int64_t PredictRunEnd(std::int64_t row, const TimeText& text) const;
  double PowerOfTen(int scale) const;

  static constexpr double kShortestRunWorthFinding = 8.0;

  double step_;
  bool predictable_;
  mutable int cachedScale_ = 1 << 30;
  mutable double cachedPower_ = 0;
};

}  // namespace korvane
