// A window of a record's samples, as every face takes it: two bounds, each
// a sample index (negative counting from the end, as in a Python slice) or
// a time from the record's first sample ("1.5ms"), resolved against the
// record once its sample count and time step are known. The window's
// samples keep the times they have in the whole record.
#pragma once

#include <cstdint>
#include <string>

#include "conversion/input/wave_record.h"

namespace korvane::application {

// One end of a window of samples.
struct SampleBound {
  enum class Kind {
    kUnset,    // the record's own end
    kIndex,    // a sample index; negative counts from the end, as in a Python slice
    kSeconds,  // a time in seconds from the first sample
  };
  Kind kind = Kind::kUnset;
  std::int64_t index = 0;
  double seconds = 0;

  bool isSet() const { return kind != Kind::kUnset; }
};

// The samples from start up to (not including) stop; both unset: all of them.
struct SampleWindow {
  SampleBound start;
  SampleBound stop;

  bool isSet() const { return start.isSet() || stop.isSet(); }
};

// Reads a bound as a user types it: an integer index ("100", "-500"), or a
// time that is not negative with its unit, s, ms, us or ns ("1.5ms",
// "2e-3s", "250ns"), read as the nearest double to the decimal the text
// names. False (and *bound untouched) for anything else.
bool ParseSampleBound(const std::string& text, SampleBound* bound);

// Why a window gives no samples of a record.
enum class WindowProblem {
  kNone,
  kOutside,     // it starts at or after the record's end, or stops at or before its start
  kEmpty,       // it stops at or before where it starts
  kNoTimeStep,  // a bound is a time, and the record's time step is not a positive number
};

// Where a window lies in a record of count samples: samples first ..
// first + count - 1.
struct WindowRange {
  std::int64_t first = 0;
  std::int64_t count = 0;
};

// The window's samples in a record of sampleCount samples timeStep seconds
// apart, by the rules of a Python slice with step 1: a negative index
// counts from the end, and a bound past either end stands at that end. A
// time stands at the first sample whose time (index x timeStep) is at or
// after it, so a window from time a to time b holds the samples with a <=
// time < b. Returns kNone, or why the window is empty; *range is set either
// way, as a Python slice gives it (count 0 when empty), except for
// kNoTimeStep.
WindowProblem ResolveSampleWindow(const SampleWindow& window, std::int64_t sampleCount,
                                  double timeStep, WindowRange* range);

// Narrows record (which is no window) to the window's samples
// (WindowOfRecord), or leaves it as it is and says why not. An unset
// window leaves the record as it is.
WindowProblem ApplySampleWindow(const SampleWindow& window, WaveRecord* record);

}  // namespace korvane::application
