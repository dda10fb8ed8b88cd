/*
 * Reads the local time through localtime_r(), which fills a caller-owned struct instead of shared
 * storage; *now stays untouched on failure.
 */
#include <ctime>

#include "conversion/job/local_clock.h"

namespace korvane {

bool ReadSystemLocalClock(LocalDateTime* now) {
  const std::time_t seconds = std::time(nullptr);
  struct tm local {};
  if (seconds == static_cast<std::time_t>(-1) || ::localtime_r(&seconds, &local) == nullptr) {
    return false;
  }
  *now = LocalDateTimeFromTm(local);
  return true;
}

}  // namespace korvane
