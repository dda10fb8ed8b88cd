// The scaled values a table is built from, computed once per conversion. The
// order of operations and the float/double steps are those of the legacy
// program: the printed digits depend on them.
#pragma once

#include <cstdint>

#include "conversion/input/wave_header.h"

namespace korvane {

// The table's title for the amplitude column, by what the samples measure.
inline constexpr const char* kVoltageColumnTitle = "Vol.";
inline constexpr const char* kCurrentColumnTitle = "Cur.";

struct DerivedQuantities {
  std::int32_t span = 0;     // spanLast - spanFirst + 1, wrapping
  float recordLength = 0;    // the header's integer, through float
  double timeStep = 0;       // seconds between two rows
  double amplitudeStep = 0;  // volts (amperes) per sample count
  double verticalScale = 0;  // probe attenuation x the header's scale
  float sampleInterval = 0;  // seconds, 1 / sample rate through float
  float triggerSeconds = 0;
  float verticalOffset = 0;  // the header's integer, through float
  double horizontalScale = 0;
  float probeAttenuation = 0;
  const char* sourceName = "";
  const char* columnTitle = kVoltageColumnTitle;
  const char* unit = "V";
  const char* verticalUnits = "V/grid";
  int sampleWidth = 2;  // bytes per sample
};

DerivedQuantities ComputeDerivedQuantities(const WaveHeader& header);

// "CH1".."CH4", "REF1".."REF4", "MATH", or "" for any other code.
const char* SourceName(std::int32_t sourceCode);

// amplitude(i) of a raw sample: 32-bit samples pass through float first.
inline double AmplitudeOf16(std::int16_t sample, double amplitudeStep) {
  return static_cast<double>(static_cast<float>(static_cast<double>(sample) * amplitudeStep));
}
inline double AmplitudeOf32(std::int32_t sample, double amplitudeStep) {
  const double widened = static_cast<double>(static_cast<float>(sample));
  return static_cast<double>(static_cast<float>(widened * amplitudeStep));
}

}  // namespace korvane
