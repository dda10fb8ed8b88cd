/*
 * Asks the system about standard error, through the console functions on Windows and through
 * isatty and ioctl elsewhere. Both builds fall back to 80 columns.
 */
#include "cli/terminal.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace korvane::cli {

namespace {

constexpr int kDefaultColumns = 80;

}  // namespace

#ifdef _WIN32

// _isatty() is also true for NUL; only a console has a console mode.
bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

int StandardErrorColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return kDefaultColumns;
  // Right is the last visible column, not one past it: 0 to 119 is 120 columns.
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : kDefaultColumns;
}

#else

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

int StandardErrorColumns() {
  struct winsize size {};
  // The call can succeed and still report 0 columns, which counts as unknown.
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kDefaultColumns;
  return size.ws_col;
}

#endif

}  // namespace korvane::cli
