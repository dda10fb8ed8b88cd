/*
 * Turns raw header fields into the steps, units and titles a table is built from. Later values
 * build on earlier ones, so the time step comes after span, record length and horizontal scale.
 * SourceName returns string literals, which q can point at without owning them.
 */
#include "conversion/input/derived_quantities.h"

#include <cstring>

namespace korvane {

const char* SourceName(std::int32_t sourceCode) {
  switch (sourceCode) {
    case 1: return "CH1";
    case 2: return "CH2";
    case 3: return "CH3";
    case 4: return "CH4";
    case 33: return "REF1";
    case 34: return "REF2";
    case 35: return "REF3";
    case 36: return "REF4";
    case 65: return "MATH";
    default: return "";
  }
}

DerivedQuantities ComputeDerivedQuantities(const WaveHeader& header) {
  DerivedQuantities q;
  // 32-bit arithmetic that wraps on overflow, then read as signed.
  const std::uint32_t spanBits = static_cast<std::uint32_t>(header.spanLast()) -
                                 static_cast<std::uint32_t>(header.spanFirst()) + 1u;
  // First 0 and last 999 give 1000; the full 32-bit range wraps to 0.
  q.span = static_cast<std::int32_t>(spanBits);
  // Float holds integers exactly only up to 2^24: 16777217 becomes 16777216, and timeStep divides
  // by that rounded value.
  q.recordLength = static_cast<float>(header.recordLength());

  // Copied from its bits in memory, so a signaling NaN stays signaling on
  // every build (see WaveHeader::horizontalScaleBits).
  const std::uint64_t horizontalScaleBits = header.horizontalScaleBits();
  std::memcpy(&q.horizontalScale, &horizontalScaleBits, sizeof q.horizontalScale);

  // Span 1000, scale 0.05 and record length 1000 give 50, then 1, then 0.001 seconds per row.
  double timeStep = static_cast<double>(q.span) * q.horizontalScale;
  timeStep = timeStep / 50.0;
  q.timeStep = timeStep / static_cast<double>(q.recordLength);

  q.probeAttenuation = header.probeAtten();
  const double scaled = static_cast<double>(q.probeAttenuation) * header.verticalScale();
  q.amplitudeStep = scaled / 50.0;
  q.verticalScale = scaled;

  q.sampleInterval = static_cast<float>(1.0 / header.sampleRate());
  q.triggerSeconds = static_cast<float>(static_cast<double>(header.triggerTime()) * 1e-13);
  q.verticalOffset = static_cast<float>(header.verticalOffset());
  q.sourceName = SourceName(header.sourceCode());
  // Other kinds keep the struct's volt defaults.
  if (header.quantityKind() == 2) {
    q.columnTitle = kCurrentColumnTitle;
    q.unit = "A";
    q.verticalUnits = "A/grid";
  }
  q.sampleWidth = SampleWidth(header);
  return q;
}

}  // namespace korvane
