/*
 * Decodes outside bytes to code points and encodes them again, so whatever was malformed comes out
 * as U+FFFD. ValidUtf8 and XmlText share both steps; XmlText also replaces what XML forbids in
 * between.
 */
#include "conversion/input/unicode_text.h"

namespace korvane {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Expects a code DecodeUtf8 can yield, at most U+10FFFF. U+20AC takes the three-byte branch and
// becomes E2 82 AC.
void AppendUtf8(char32_t code, std::string* text) {
  if (code < 0x80) {
    text->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    text->push_back(static_cast<char>(0xC0 | code >> 6));
    text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    text->push_back(static_cast<char>(0xE0 | code >> 12));
    text->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    text->push_back(static_cast<char>(0xF0 | code >> 18));
    text->push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
    text->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Surrogates need no test here, because DecodeUtf8 never yields them.
bool XmlAllows(char32_t code) {
  if (code < 0x20) return code == '\t' || code == '\n' || code == '\r';
  return code != 0xFFFE && code != 0xFFFF;
}

}  // namespace

std::u32string DecodeUtf8(const std::string& bytes) {
  std::u32string codes;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = data[i];
    char32_t code = kReplacement;
    std::size_t length = 1;
    std::size_t need = 0;
    // The smallest code that needs this many bytes; anything below it is an overlong form.
    char32_t least = 0;
    if (lead < 0x80) {
      // C0, C1 and F5 to FF match no branch, since no valid sequence starts with them; like stray
      // continuation bytes they stay U+FFFD with length 1.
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
      while (k <= need && i + k < size && (data[i + k] & 0xC0) == 0x80) {
        code = code << 6 | (data[i + k] & 0x3Fu);
        ++k;
      }
      const bool whole = k == need + 1;
      // E0 80 AF decodes to 2F, below 800, and is refused; ED A0 80 gives the surrogate D800.
      if (whole && code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
        length = k;
      } else {
        // Length stays 1, so the next byte is tried as a lead: E2 82 41 gives U+FFFD twice, then
        // "A".
        code = kReplacement;
      }
    }
    codes.push_back(code);
    i += length;
  }
  return codes;
}

std::string ValidUtf8(const std::string& bytes) {
  std::string text;
  for (const char32_t code : DecodeUtf8(bytes)) AppendUtf8(code, &text);
  return text;
}

std::string XmlText(const std::string& bytes) {
  std::string text;
  for (const char32_t code : DecodeUtf8(bytes))
    AppendUtf8(XmlAllows(code) ? code : kReplacement, &text);
  return text;
}

}  // namespace korvane
