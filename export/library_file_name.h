// The file names the Windows build hands to libxlsxwriter and libsndfile.
// Both are built to open names of any length and any characters through the
// wide API: libxlsxwriter takes UTF-8 (our patch to it), libsndfile UTF-16
// (sf_wchar_open). The program's own names are converted here, in one place.
#pragma once

#ifdef _WIN32

#include <string>

namespace korvane {

// name (UTF-8) made absolute in the extended-length form
// (platform/win32/extended_length_path.h), which has no 260-character
// limit: as UTF-8 for libxlsxwriter, as UTF-16 for sf_wchar_open.
std::string LibraryUtf8Name(const std::string& name);
std::wstring LibraryWideName(const std::string& name);

}  // namespace korvane

#endif
