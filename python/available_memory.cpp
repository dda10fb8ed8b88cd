/*
 * Scans /proc/meminfo line by line up to the MemAvailable entry and scales its number to bytes.
 */
#include "python/available_memory.h"

#include <cstdio>
#include <cstring>

namespace korvane::python {

std::int64_t AvailableMemoryBytes() {
  std::FILE* file = std::fopen("/proc/meminfo", "r");
  if (file == nullptr) return -1;
  std::int64_t bytes = -1;
  char line[256];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    long long kibibytes = 0;
    // Any other label stops the match before the number, so bytes keeps its -1.
    if (std::sscanf(line, "MemAvailable: %lld kB", &kibibytes) == 1) {
      bytes = static_cast<std::int64_t>(kibibytes) * 1024;
      break;
    }
  }
  std::fclose(file);
  return bytes;
}

}  // namespace korvane::python
