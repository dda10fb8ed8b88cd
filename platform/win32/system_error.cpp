/*
 * Folds Win32 error codes into the errno values that the file functions return. Several codes
 * share one value, and a code not listed becomes EIO, so the result is nonzero and cannot be
 * mistaken for success.
 */
#include "platform/win32/system_error.h"

#include <windows.h>

#include <cerrno>

namespace korvane {

int ErrnoFromWin32Error(unsigned long win32Error) {
  switch (win32Error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_DIRECTORY: return EISDIR;
    default: return EIO;
  }
}

}  // namespace korvane
