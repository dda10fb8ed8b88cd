#include <ctime>

#include "conversion/local_clock.h"

namespace korvane {

bool ReadSystemLocalClock(LocalDateTime* now) {
  const std::time_t seconds = std::time(nullptr);
  struct tm local {};
  if (seconds == static_cast<std::time_t>(-1) || ::localtime_r(&seconds, &local) == nullptr) {
    return false;
  }
  now->year = local.tm_year + 1900;
  now->month = local.tm_mon + 1;
  now->day = local.tm_mday;
  now->hour = local.tm_hour;
  now->minute = local.tm_min;
  return true;
}

}  // namespace korvane
