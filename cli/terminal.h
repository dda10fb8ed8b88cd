// Whether standard error is a terminal a person watches, and how wide it is.
// Implemented in platform/posix and platform/win32.
#pragma once

namespace korvane::cli {

// True only for an interactive terminal (a console window on Windows), not
// for a file, a pipe or the NUL device.
bool StandardErrorIsTerminal();

// Columns of the terminal behind standard error; 80 when it cannot be told.
int StandardErrorColumns();

}  // namespace korvane::cli
