// The sample rate the sr and wav formats store: a whole number of hertz,
// 1 / time step rounded to the nearest, and whether rounding changed it.
#pragma once

#include <cstdint>

namespace korvane {

struct SampleRate {
  bool valid = false;  // false when the time step is zero, negative, NaN or
                       // infinite, or the rate rounds below 1 Hz or past 2^63
  std::int64_t hertz = 0;
  bool rounded = false;  // 1 / time step was not a whole number of hertz
};

SampleRate SampleRateOf(double timeStep);

}  // namespace korvane
