#include "platform/win32/write_all.h"

#include "platform/win32/system_error.h"

namespace korvane {

int WriteAll(HANDLE file, const char* data, std::size_t size) {
  while (size > 0) {
    // WriteFile takes a DWORD count: larger blocks go in 1 GiB pieces.
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr)) {
      return ErrnoFromWin32Error(GetLastError());
    }
    if (written == 0) return ErrnoFromWin32Error(ERROR_WRITE_FAULT);
    data += written;
    size -= written;
  }
  return 0;
}

}  // namespace korvane
