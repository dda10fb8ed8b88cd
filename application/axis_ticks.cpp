#include "application/axis_ticks.h"

#include <cmath>
#include <cstdio>

namespace korvane::application {

namespace {

// 10 to the exponent, the nearest double where one is exact (up to 10^22):
// the Windows C runtime's pow() is several units in the last place off for
// negative powers, which would make steps and ticks differ from Linux's.
double PowerOfTen(double exponent) {
  if (!(std::fabs(exponent) <= 22)) return std::pow(10.0, exponent);
  double power = 1;
  for (double i = 0; i < std::fabs(exponent); ++i) power *= 10;
  return exponent < 0 ? 1 / power : power;
}

}  // namespace

Ticks RoundTicks(double low, double high, int targetCount) {
  Ticks ticks;
  const double rough = (high - low) / (targetCount > 1 ? targetCount : 1);
  const double power = PowerOfTen(std::floor(std::log10(rough)));
  const double fraction = rough / power;
  ticks.step = (fraction < 1.5 ? 1 : fraction < 3.5 ? 2 : fraction < 7.5 ? 5 : 10) * power;
  if (!(ticks.step > 0) || !std::isfinite(ticks.step)) return ticks;
  // Multiples of step, counted in integers so no error accumulates; the cap
  // guards ranges too narrow for their magnitude (1e20 to 1e20 + 1).
  const double first = std::ceil(low / ticks.step - 1e-9);
  const double last = std::floor(high / ticks.step + 1e-9);
  constexpr int kMostTicks = 50;
  for (double k = first; k <= last && ticks.values.size() < kMostTicks; ++k) {
    ticks.values.push_back(k * ticks.step);
  }
  return ticks;
}

SiPrefix PrefixFor(double largest) {
  static const SiPrefix kPrefixes[] = {
      {"p", 1e-12}, {"n", 1e-9}, {"\xC2\xB5", 1e-6}, {"m", 1e-3},
      {"", 1},      {"k", 1e3},  {"M", 1e6},         {"G", 1e9},
  };
  const double magnitude = std::fabs(largest);
  if (!(magnitude > 0) || !std::isfinite(magnitude)) return kPrefixes[4];
  for (int i = 7; i > 0; --i) {
    if (magnitude >= kPrefixes[i].factor * (1 - 1e-9)) return kPrefixes[i];
  }
  return kPrefixes[0];
}

std::string TickLabel(double value, double step, const SiPrefix& prefix) {
  const double scaledStep = step / prefix.factor;
  int decimals = static_cast<int>(-std::floor(std::log10(scaledStep) + 1e-9));
  if (decimals < 0) decimals = 0;
  double scaled = value / prefix.factor;
  if (std::fabs(scaled) < scaledStep * 1e-6) scaled = 0;  // no "-0.0"
  char text[64];
  if (decimals > 9 || std::fabs(scaled) >= 1e9) {
    // Only nonsense headers get here (steps of 1e-300 s): keep labels short.
    std::snprintf(text, sizeof text, "%.3g", scaled);
  } else {
    std::snprintf(text, sizeof text, "%.*f", decimals, scaled);
  }
  return text;
}

}  // namespace korvane::application
