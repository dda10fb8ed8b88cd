#include <windows.h>

#include "export/library_file_name.h"

namespace korvane {

namespace {

// The code page of the names the program passes around: UTF-8, as the wide
// command line and the dialog program's edge hand them to the core.
constexpr UINT kProgramNameCodePage = CP_UTF8;

std::wstring Widened(const std::string& name, UINT codePage) {
  if (name.empty()) return std::wstring();
  const int length =
      MultiByteToWideChar(codePage, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, name.data(), static_cast<int>(name.size()), &wide[0], length);
  return wide;
}

}  // namespace

std::wstring LibraryWideName(const std::string& name) {
  return Widened(name, kProgramNameCodePage);
}

std::string LibraryUtf8Name(const std::string& name) {
  if (kProgramNameCodePage == CP_UTF8) return name;
  const std::wstring wide = LibraryWideName(name);
  if (wide.empty()) return std::string();
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], length,
                      nullptr, nullptr);
  return utf8;
}

}  // namespace korvane
