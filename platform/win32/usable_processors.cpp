#include <windows.h>

#include "conversion/processor/usable_processors.h"

namespace korvane {

int UsableProcessorCount() {
  // The process's affinity mask (start /affinity, a job's limit), which
  // covers the processors of its group.
  DWORD_PTR processMask = 0;
  DWORD_PTR systemMask = 0;
  int count = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask)) {
    for (; processMask != 0; processMask &= processMask - 1) ++count;
  }
  if (count <= 0) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    count = info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
  }
  return count;
}

}  // namespace korvane
