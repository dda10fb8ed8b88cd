// Ctrl-C (and, on POSIX, SIGTERM and SIGHUP) while converting: the running
// conversion stops before its next block and restores its output, and the
// batch ends, rather than leaving half a table behind. Implemented in
// platform/posix and platform/win32.
#pragma once

#include <atomic>

namespace korvane::cli {

// Installs the handlers once; returns the flag they set.
const std::atomic<bool>* InstallInterruptHandler();

}  // namespace korvane::cli
