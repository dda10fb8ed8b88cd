#include "conversion/table/time_column.h"

namespace korvane {

bool TimeColumn::RunsWorthFinding(std::int64_t row, std::int64_t last, std::int64_t* until) const {
  *until = last;
  if (!predictable_) return false;
  const double magnitude = static_cast<double>(row) * std::fabs(step_);
  if (!(magnitude > 0.0) || !std::isfinite(magnitude)) return false;
  const double decade = std::floor(std::log10(magnitude));
  const double decadeEnd = std::ceil(std::pow(10.0, decade + 1.0) / std::fabs(step_));
  if (decadeEnd < static_cast<double>(last)) {
    *until = decadeEnd > static_cast<double>(row) ? static_cast<std::int64_t>(decadeEnd) : row + 1;
  }
  // A text stands for 10^(decade - 6) of time: so many rows at most share it.
  return std::pow(10.0, decade - 6.0) >= kShortestRunWorthFinding * std::fabs(step_);
}

std::int64_t TimeColumn::RunEnd(std::int64_t row, const TimeText& text, std::int64_t last,
                                TimeText* next) const {
  if (row + 1 >= last) return last;
  std::int64_t guess = predictable_ ? PredictRunEnd(row, text) : row + 1;
  if (guess <= row) guess = row + 1;
  if (guess >= last) {
    if (At(last - 1) == text) return last;
    return FirstDifferent(row, last - 1, text, next);
  }
  const TimeText atGuess = At(guess);
  if (atGuess == text) {
    // Guessed too early: walk on until the text changes.
    for (std::int64_t r = guess + 1; r < last; ++r) {
      *next = At(r);
      if (*next != text) return r;
    }
    return last;
  }
  if (guess == row + 1 || At(guess - 1) == text) {
    *next = atGuess;
    return guess;
  }
  return FirstDifferent(row, guess - 1, text, next);
}

// Binary search in (same, different]: text(same) == text, text(different)
// differs; returns the first differing row.
std::int64_t TimeColumn::FirstDifferent(std::int64_t same, std::int64_t different,
                                        const TimeText& text, TimeText* next) const {
  *next = At(different);
  while (different - same > 1) {
    const std::int64_t middle = same + (different - same) / 2;
    const TimeText atMiddle = At(middle);
    if (atMiddle == text) {
      same = middle;
    } else {
      different = middle;
      *next = atMiddle;
    }
  }
  return different;
}

// The row where |value| first reaches the next seven-digit rounding boundary
// above `text`: (digits + 0.5) x 10^(exponent - 6).
std::int64_t TimeColumn::PredictRunEnd(std::int64_t row, const TimeText& text) const {
  const char* p = text.text[0] == '-' ? text.text + 1 : text.text;
  if (p[1] != '.') return row + 1;  // a non-finite marker
  const int exponent = (p[10] - '0') * 100 + (p[11] - '0') * 10 + (p[12] - '0');
  const int scale = (p[9] == '-' ? -exponent : exponent) - 6;
  std::int64_t digits = p[0] - '0';
  for (int k = 2; k < 8; ++k) digits = digits * 10 + (p[k] - '0');
  const double boundary = (static_cast<double>(digits) + 0.5) * PowerOfTen(scale);
  const double rows = std::ceil(boundary / std::fabs(step_));
  if (!(rows < 9.0e18)) return row + 1;
  return static_cast<std::int64_t>(rows);
}

double TimeColumn::PowerOfTen(int scale) const {
  if (scale != cachedScale_) {  // changes once a decade: spare the pow
    cachedScale_ = scale;
    cachedPower_ = std::pow(10.0, scale);
  }
  return cachedPower_;
}

DecadeTimeTexts::DecadeTimeTexts(double step, std::int64_t row)
    : step_(step), negative_(std::signbit(step)) {
  const double magnitude = std::fabs(static_cast<double>(row) * step);
  if (!(magnitude > 0.0) || !std::isfinite(magnitude)) return;
  // log10 only guesses the decade; the scaled value confirms it.
  int decade = static_cast<int>(std::floor(std::log10(magnitude)));
  for (int tries = 0; tries < 2; ++tries) {
    const int scale = 6 - decade;
    if (scale < -format_detail::kQuickMaxScale || scale > format_detail::kQuickMaxScale) return;
    const double scaled = magnitude * format_detail::QuickPow10(scale);
    if (scaled >= 1e7) {
      ++decade;
    } else if (scaled < 1e6) {
      --decade;
    } else {
      scale_ = format_detail::QuickPow10(scale);
      exponentWord_ = format_detail::QuickExponentWord(decade, negative_);
      return;
    }
  }
}

}  // namespace korvane
