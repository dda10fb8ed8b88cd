/*
 * Answers questions about paths by asking the system, through Win32 calls on Windows and stat
 * elsewhere, with the same return conventions on both sides. Nothing stays open after a check, so
 * an answer describes only the moment it was asked.
 */
#include "cli/file_checks.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace korvane::cli {

#ifdef _WIN32

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so testing the folder bit alone would take a
  // missing path for a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int CheckFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // Narrows the system's error to two errno codes; anything but denied access is reported as a
    // missing path.
    return error == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
}

bool SameExistingFile(const std::string& a, const std::string& b) {
  // Opening with no access rights still gives the volume and file index.
  const HANDLE first = CreateFileA(a.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (first == INVALID_HANDLE_VALUE) return false;
  const HANDLE second = CreateFileA(b.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  bool same = false;
  if (second != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION one{};
    BY_HANDLE_FILE_INFORMATION two{};
    same = GetFileInformationByHandle(first, &one) && GetFileInformationByHandle(second, &two) &&
           one.dwVolumeSerialNumber == two.dwVolumeSerialNumber &&
           one.nFileIndexHigh == two.nFileIndexHigh && one.nFileIndexLow == two.nFileIndexLow;
    CloseHandle(second);
  }
  CloseHandle(first);
  return same;
}

#else

bool IsFolder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int CheckFolder(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return errno;
  return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

bool SameExistingFile(const std::string& a, const std::string& b) {
  struct stat one {};
  struct stat two {};
  // stat follows links, and an inode number is unique only within its device, so both must match.
  return ::stat(a.c_str(), &one) == 0 && ::stat(b.c_str(), &two) == 0 &&
         one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

#endif

}  // namespace korvane::cli
