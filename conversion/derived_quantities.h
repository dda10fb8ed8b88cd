// The scaled values a table is built from, computed once per conversion. The
// order of operations and the float/double steps are those of the legacy
// program: the printed digits depend on them.
#pragma once

#include <cstdint>

#include "conversion/wave_header.h"

namespace korvane {

struct DerivedQuantities {
  std::int32_t span = 0;          // spanLast - spanFirst + 1, wrapping
  float recordLengthF = 0;
  double timeStep = 0;            // seconds between two rows
  double ampStep = 0;             // volts (amperes) per sample count
  double verticalScaleOut = 0;
  float sampleInterval = 0;
  float triggerSeconds = 0;
  float verticalOffsetF = 0;
  double horizontalScale = 0;
  float probeAtten = 0;
  const char* sourceName = "";
  const char* columnTitle = "Vol.";
  const char* unit = "V";
  int sampleWidth = 2;            // bytes per sample
};

DerivedQuantities ComputeDerivedQuantities(const WaveHeader& header);

// "CH1".."CH4", "REF1".."REF4", "MATH", or "" for any other code.
const char* SourceName(std::int32_t sourceCode);

// amplitude(i) of a raw sample: 32-bit samples pass through float first.
inline double AmplitudeOf16(std::int16_t sample, double ampStep) {
  return static_cast<double>(static_cast<float>(static_cast<double>(sample) * ampStep));
}
inline double AmplitudeOf32(std::int32_t sample, double ampStep) {
  const double widened = static_cast<double>(static_cast<float>(sample));
  return static_cast<double>(static_cast<float>(widened * ampStep));
}

}  // namespace korvane
