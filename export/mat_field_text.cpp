/*
 * Turns text into the two forms a mat file takes: field names and UTF-16 character units.
 */
#include "export/mat_field_text.h"

#include <cctype>

#include "conversion/input/unicode_text.h"

namespace korvane {

// Bytes other than ASCII letters and digits are dropped and start a new word: "sample rate (Hz)"
// gives "SampleRateHz".
std::string MatFieldName(const std::string& label) {
  std::string name;
  bool wordStart = true;
  for (const char c : label) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && std::isalnum(byte)) {
      name += wordStart ? static_cast<char>(std::toupper(byte)) : c;
      wordStart = false;
    } else {
      wordStart = true;
    }
  }
  // An empty name becomes "x" and "2ndPass" becomes "x2ndPass"; cutting comes afterwards so that
  // the prefix counts towards the limit.
  if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) name.insert(0, "x");
  if (name.size() > kMatMaxFieldName) name.resize(kMatMaxFieldName);
  return name;
}

std::vector<std::uint16_t> MatCharUnits(const std::string& text) {
  std::vector<std::uint16_t> units;
  for (const char32_t code : DecodeUtf8(text)) {
    // Surrogate pair: U+1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
    if (code >= 0x10000) {
      units.push_back(static_cast<std::uint16_t>(0xD800 + ((code - 0x10000) >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(code));
    }
  }
  return units;
}

}  // namespace korvane
