// The shortest text of a sample's time, i x step, as std::to_chars writes it,
// made faster for the steps oscilloscopes use. When step's own shortest text
// has few digits (2e-09 is d = 2 over 10^9), the decimal i x d over 10^9 is
// a candidate: when it has at most 15 significant digits and reads back to
// i x step (checked with one correctly rounded division of exact operands),
// no other text of as few digits reads back to that double, so it is
// to_chars' own digits; they are then laid out as to_chars lays them out
// (fixed or scientific, whichever is shorter, fixed on a tie). Any other
// time goes through std::to_chars.
#pragma once

#include <cstdint>

namespace korvane {

class SampleTimeText {
 public:
  // The longest text Append writes.
  static constexpr int kMaxLength = 25;

  explicit SampleTimeText(double step);

  // Writes the text of i x step at out; returns one past its end.
  char* Append(std::int64_t i, char* out) const;

 private:
  char* AppendSlow(double value, char* out) const;

  double step_;
  std::uint64_t stepDigits_ = 0;  // d, 0 when the fast path is off
  int stepScale_ = 0;             // step = d / 10^stepScale_
};

}  // namespace korvane
