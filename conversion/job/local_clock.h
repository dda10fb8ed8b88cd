// The local date and time written into the "GenTime" row. The writer reads it
// through a function pointer so that tests can fix it.
#pragma once

#include <ctime>

namespace korvane {

struct LocalDateTime {
  int year = 0;     // e.g. 2024
  int month = 0;    // 1-12
  int day = 0;      // 1-31
  int hour = -1;    // 0-23
  int minute = -1;  // 0-59
};

// Fills the local time; returns false (leaving the placeholders year 0,
// month 0, day 0, hour -1, minute -1) when the local time is not available.
using LocalClock = bool (*)(LocalDateTime* now);

// The fields of a broken-down C time.
inline LocalDateTime LocalDateTimeFromTm(const std::tm& local) {
  return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min};
}

// This machine's clock, in its time-zone setting.
bool ReadSystemLocalClock(LocalDateTime* now);

}  // namespace korvane
