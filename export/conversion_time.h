// The conversion's local time as the stored settings carry it.
#pragma once

#include "conversion/job/conversion_options.h"
#include "conversion/job/local_clock.h"

namespace korvane {

// The local time of the conversion (options.clock, or this machine's), the
// placeholders when it is not available.
inline LocalDateTime ConversionTime(const ConversionOptions& options) {
  LocalDateTime now;
  const LocalClock clock = options.clock != nullptr ? options.clock : &ReadSystemLocalClock;
  if (!clock(&now)) now = LocalDateTime{};
  return now;
}

}  // namespace korvane
