// Text for standard output and standard error, which Korvane holds as UTF-8
// (file names included). A pipe or a file gets the bytes as they are; a
// Windows console gets the characters through its own wide output, so that
// every name reads right whatever the console's code page. Implemented in
// platform/posix and platform/win32.
#pragma once

#include <cstdio>
#include <string>

namespace korvane::cli {

// Writes text to stream (stdout or stderr), after what the stream holds
// already; a failure shows in std::ferror(stream) where the bytes go
// through it.
void WriteText(std::FILE* stream, const std::string& text);

}  // namespace korvane::cli
