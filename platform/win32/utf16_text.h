// Text between the encodings Windows speaks: UTF-8, which the core, the
// command line and every report carry; UTF-16, which the wide API takes and
// every NTFS name fits; and the ANSI code page of the dialog program.
#pragma once

#include <string>

namespace korvane {

// Ill-formed input becomes U+FFFD, as MultiByteToWideChar and
// WideCharToMultiByte make it; an empty text stays empty.
std::wstring WideFromUtf8(const std::string& utf8);
std::string Utf8FromWide(const std::wstring& wide);

// A name in the system's ANSI code page (CP_ACP) as UTF-8: the same
// characters the narrow API would have read from it.
std::string Utf8FromAnsi(const std::string& ansi);

}  // namespace korvane
