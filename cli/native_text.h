// File names as UTF-8 for the formats that require it (JSON, SVG). Command-line
// arguments arrive in the system's multibyte encoding: the ANSI code page on
// Windows, already UTF-8 on a usual POSIX system. Implemented in
// platform/posix and platform/win32.
#pragma once

#include <string>

namespace korvane::cli {

std::string NativeToUtf8(const std::string& text);

}  // namespace korvane::cli
