/*
 * Converts a name to UTF-8: on Windows by way of UTF-16, elsewhere by copying the sequences that
 * pass a check and replacing the bytes that do not.
 */
#include "cli/native_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace korvane::cli {

#ifdef _WIN32

std::string NativeToUtf8(const std::string& text) {
  if (text.empty()) return text;
  // The first call only measures, the second fills the buffer. The length is passed explicitly, so
  // no terminator is counted; a failed measurement returns the text unconverted.
  const int wideLength = MultiByteToWideChar(CP_ACP, 0, text.data(),
                                             static_cast<int>(text.size()), nullptr, 0);
  if (wideLength <= 0) return text;
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0],
                      wideLength);
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return text;
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &utf8[0], length, nullptr, nullptr);
  return utf8;
}

#else

// Bytes that are not UTF-8 (a name from an old Latin-1 system) become U+FFFD,
// so the JSON or SVG around them stays readable.
std::string NativeToUtf8(const std::string& text) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string utf8;
  utf8.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length; 0 marks a byte that cannot start a character, such
    // as a continuation byte or 0xC0.
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    for (std::size_t k = 1; k < length; ++k) {
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        length = 0;
        break;
      }
    }
    if (length == 0) {
      utf8 += kReplacement;
      // Steps over one byte only, so the next can still start a character: 0xE9 followed by 'a'
      // gives U+FFFD and then 'a'.
      ++i;
    } else {
      utf8.append(text, i, length);
      i += length;
    }
  }
  return utf8;
}

#endif

}  // namespace korvane::cli
