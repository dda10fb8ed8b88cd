#include "application/native_text.h"

namespace korvane::application {

namespace {

// The length of the well-formed UTF-8 sequence at text[i], or 0. Overlong
// forms, UTF-16 surrogates and code points past U+10FFFF are not well formed:
// an XML reader rejects them as it does stray bytes.
std::size_t SequenceLength(const std::string& text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) secondLow = 0xA0;
    if (lead == 0xED) secondHigh = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) secondLow = 0x90;
    if (lead == 0xF4) secondHigh = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(1) < secondLow || byte(1) > secondHigh) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

// Bytes that are not UTF-8 (a name from an old Latin-1 system) become U+FFFD,
// so the JSON or SVG around them stays readable.
std::string NativeToUtf8(const std::string& text) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string utf8;
  utf8.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = SequenceLength(text, i);
    if (length == 0) {
      utf8 += kReplacement;
      ++i;
    } else {
      utf8.append(text, i, length);
      i += length;
    }
  }
  return utf8;
}

}  // namespace korvane::application
