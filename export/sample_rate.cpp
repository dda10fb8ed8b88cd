#include "export/sample_rate.h"

#include <cmath>

namespace korvane {

SampleRate SampleRateOf(double timeStep) {
  SampleRate rate;
  if (!std::isfinite(timeStep) || !(timeStep > 0)) return rate;
  const double exact = 1.0 / timeStep;
  const double whole = std::nearbyint(exact);
  if (!(whole >= 1) || whole >= 9223372036854775808.0) return rate;
  rate.valid = true;
  rate.hertz = static_cast<std::int64_t>(whole);
  // 1 / step in double is itself rounded: a step of 1e-9 gives exactly 1e9.
  rate.rounded = whole != exact;
  return rate;
}

}  // namespace korvane
