// Axis arithmetic for the picture: round tick values (1, 2 or 5 times a power
// of ten) and an SI prefix so that tick labels stay short ("2.5" ms, not
// "0.0025" s).
#pragma once

#include <string>
#include <vector>

namespace korvane::application {

struct Ticks {
  double step = 1;
  std::vector<double> values;  // every multiple of step in [low, high]
};

// About targetCount ticks across [low, high] (low < high, both finite).
Ticks RoundTicks(double low, double high, int targetCount);

struct SiPrefix {
  const char* symbol;  // "µ", "m", "", "k", ... (UTF-8)
  double factor;       // 1e-6, 1e-3, 1, 1e3, ...
};

// The prefix that shows largest (the biggest magnitude on the axis) with
// one to three digits before the point.
SiPrefix PrefixFor(double largest);

// value / prefix factor with as many decimals as step needs.
std::string TickLabel(double value, double step, const SiPrefix& prefix);

}  // namespace korvane::application
