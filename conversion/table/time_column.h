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

#include "conversion/number_text/number_format.h"
#include "conversion/number_text/number_format_detail.h"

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

// The texts of rows whose times share one decade, made the quick way (see
// number_format_detail.h): the power of ten and the exponent's text are
// fixed for the decade, so a row costs two multiplications and its seven
// digits, where formatting a double in full costs several times that. A row
// outside the decade, or too near a rounding boundary, is formatted in full,
// so every row still prints exactly its own i x step.
class DecadeTimeTexts {
 public:
  // The decade of `row`'s time.
  DecadeTimeTexts(double step, std::int64_t row);

  // Whether the decade is one the quick path covers at all.
  bool usable() const { return scale_ != 0; }
  // 10^(6 - decade).
  double scale() const { return scale_; }
  // The QuickExponentWord of the decade's times.
  std::uint64_t exponentWord() const { return exponentWord_; }

  // Writes the "%e" text of row's time at out; returns one past its end.
  char* Append(std::int64_t row, char* out) const {
    const double scaled = std::fabs(static_cast<double>(row) * step_) * scale_;
    return AppendDigits(format_detail::QuickSevenDigits(scaled), row, out);
  }

  // A plain row's start ",,," and its time from digits made before: for
  // times that are not negative, the sixteen characters as two words.
  char* AppendRowStartAndDigits(std::uint64_t digits, std::int64_t row, char* out) const {
    if (digits != 0 && !negative_) {
      const std::uint64_t first = std::uint64_t{0x2C2C2C} | digits << 24;  // ",,," and five
      const std::uint64_t second = digits >> 40 | exponentWord_ << 24;
      std::memcpy(out, &first, 8);
      std::memcpy(out + 8, &second, 8);
      return out + 16;
    }
    out[0] = ',';
    out[1] = ',';
    out[2] = ',';
    return AppendDigits(digits, row, out + 3);
  }

  // The same from digits made before ("d.dddddd", or 0 to format in full).
  char* AppendDigits(std::uint64_t digits, std::int64_t row, char* out) const {
    if (digits == 0) return FormatExponential(static_cast<double>(row) * step_, out);
    return format_detail::AppendQuickText(digits, exponentWord_, out);
  }

 private:
  double step_;
  double scale_ = 0;                // 10^(6 - decade); 0 when no decade can be told
  std::uint64_t exponentWord_ = 0;  // QuickExponentWord of the decade
  bool negative_;
};

}  // namespace korvane
