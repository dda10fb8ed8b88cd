#include <ctime>

#include "conversion/job/local_clock.h"

namespace korvane {

// The C runtime's local time follows the system's time-zone setting (and TZ
// when set), as the legacy program's did.
bool ReadSystemLocalClock(LocalDateTime* now) {
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
  if (seconds == static_cast<std::time_t>(-1) || localtime_s(&local, &seconds) != 0) {
    return false;
  }
  *now = LocalDateTimeFromTm(local);
  return true;
}

}  // namespace korvane
