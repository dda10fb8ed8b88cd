// Win32 error codes as the errno values the rest of Korvane reports, so that
// strerror() gives the user a reason on every platform.
#pragma once

namespace korvane {

int ErrnoFromWin32Error(unsigned long win32Error);

}  // namespace korvane
