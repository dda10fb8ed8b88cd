// The settings an export stores beside the others when it holds a window
// of the record's samples (and only then, so that a whole record's file
// stays as it was): where the window lies in the whole record, whose times
// its samples keep.
#pragma once

#include <array>
#include <cstdint>

#include "conversion/input/wave_record.h"

namespace korvane {

struct WindowSetting {
  const char* name;
  std::int64_t value;
};

// For record.window.set: the whole record's index of the first sample
// held, the index after the last (as --stop), and the whole record's count.
inline std::array<WindowSetting, 3> WindowSettingsOf(const WaveRecord& record) {
  return {{{"Window Start", record.window.first},
           {"Window Stop", record.window.first + record.samples.count},
           {"Record Sample Count", record.window.wholeCount}}};
}

}  // namespace korvane
