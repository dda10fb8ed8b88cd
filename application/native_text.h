// File names as UTF-8 for the formats that require it (JSON, SVG). On a
// POSIX system command-line arguments are bytes, UTF-8 on a usual one but
// not always; on Windows they are taken as UTF-16 and made UTF-8 at the
// entry point. Implemented in platform/posix and platform/win32.
#pragma once

#include <string>

namespace korvane::application {

std::string NativeToUtf8(const std::string& text);

}  // namespace korvane::application
