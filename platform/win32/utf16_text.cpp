/*
 * Converts text in two passes: the first call asks for the length, the second fills a string of
 * exactly that size. ANSI text reaches UTF-8 by way of UTF-16.
 */
#include "platform/win32/utf16_text.h"

#include <windows.h>

namespace korvane {

namespace {

std::wstring WideFrom(UINT codePage, const std::string& text) {
  // The system call rejects a length of zero, so empty text returns early.
  if (text.empty()) return std::wstring();
  // The explicit size keeps a terminator out of the count: the two UTF-8 bytes of "é" give length
  // 1.
  const int length =
      MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
  return wide;
}

}  // namespace

std::wstring WideFromUtf8(const std::string& utf8) { return WideFrom(CP_UTF8, utf8); }

std::string Utf8FromWide(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int wideLength = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &utf8[0], length, nullptr, nullptr);
  return utf8;
}

std::string Utf8FromAnsi(const std::string& ansi) { return Utf8FromWide(WideFrom(CP_ACP, ansi)); }

}  // namespace korvane
