// How the mat files (Level 5 and 7.3 alike) name the settings' fields and
// store their texts, so that both versions load as the same struct.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// MATLAB's namelengthmax: the longest field name it reads.
constexpr std::size_t kMatMaxFieldName = 63;

// "Record Length" -> "RecordLength", "Probe Atten" -> "ProbeAtten": the words
// joined, each begun in capitals; a name that would not start with a letter
// gets an "x" before it, as MATLAB's matlab.lang.makeValidName does. At most
// kMatMaxFieldName characters.
std::string MatFieldName(const std::string& label);

// MATLAB's char arrays hold UTF-16 code units. Bytes that are no UTF-8 (a
// header's names can hold any) become U+FFFD (unicode_text.h).
std::vector<std::uint16_t> MatCharUnits(const std::string& text);

}  // namespace korvane
