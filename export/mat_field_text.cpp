#include "export/mat_field_text.h"

#include <cctype>

namespace korvane {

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
  if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) name.insert(0, "x");
  if (name.size() > kMatMaxFieldName) name.resize(kMatMaxFieldName);
  return name;
}

std::vector<std::uint16_t> MatCharUnits(const std::string& text) {
  std::vector<std::uint16_t> units;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = bytes[i];
    std::uint32_t code = 0xFFFD;
    std::size_t length = 1;
    std::size_t need = 0;
    std::uint32_t least = 0;
    if (lead < 0x80) {
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1, least = 0x80, code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2, least = 0x800, code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3, least = 0x10000, code = lead & 0x07u;
    }
    if (need > 0) {
      std::size_t k = 1;
      while (k <= need && i + k < size && (bytes[i + k] & 0xC0) == 0x80) {
        code = code << 6 | (bytes[i + k] & 0x3Fu);
        ++k;
      }
      const bool whole = k == need + 1;
      if (whole && code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
        length = k;
      } else {
        code = 0xFFFD;
      }
    }
    if (code >= 0x10000) {
      units.push_back(static_cast<std::uint16_t>(0xD800 + ((code - 0x10000) >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(code));
    }
    i += length;
  }
  return units;
}

}  // namespace korvane
