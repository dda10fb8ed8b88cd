/*
 * Formats a byte count in decimal units, dividing by powers of 1000 and keeping one decimal, or
 * two for gigabytes.
 */
#include "application/size_text.h"

#include <cstdio>

namespace korvane::application {

std::string SizeText(std::int64_t bytes) {
  const double value = static_cast<double>(bytes);
  char text[32];
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  // The exact count picks the unit before rounding, so 1000 gives "1.0 kB".
  if (bytes < 1000000) {
    std::snprintf(text, sizeof text, "%.1f kB", value / 1e3);
  } else if (bytes < 1000000000) {
    std::snprintf(text, sizeof text, "%.1f MB", value / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.2f GB", value / 1e9);
  }
  return text;
}

}  // namespace korvane::application
