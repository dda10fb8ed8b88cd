/*
 * Answers questions about paths and creates folders through the wide file API. Each function sends
 * its UTF-8 path through ExtendedLengthPathOf first, except NamesADevice, which looks only at the
 * text as typed. CheckFolder and MakeFolders return 0 for an existing folder or an errno value.
 * Nothing is cached, so an answer can be out of date by the time the caller acts on it.
 */
#include <windows.h>

#include <cerrno>

#include "application/file_checks.h"
#include "platform/win32/extended_length_path.h"

namespace korvane::application {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

bool Exists(const std::string& path) {
  return GetFileAttributesW(ExtendedLengthPathOf(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(ExtendedLengthPathOf(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int CheckFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(ExtendedLengthPathOf(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // Every failure but denied access reads as ENOENT, a malformed name or an absent drive
    // included.
    return error == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
}

int MakeFolders(const std::string& path) {
  if (CheckFolder(path) == 0) return 0;
  // Each folder above it first; those that exist (and drives) refuse, which
  // is fine.
  for (std::size_t at = path.find_first_of("/\\", 1); at != std::string::npos;
       at = path.find_first_of("/\\", at + 1)) {
    // "data/a/b" makes "data" and "data/a" here, and the call after the loop makes the last one.
    // The search starts at 1 so that a leading separator gives no empty prefix.
    CreateDirectoryW(ExtendedLengthPathOf(path.substr(0, at)).c_str(), nullptr);
  }
  const bool made = CreateDirectoryW(ExtendedLengthPathOf(path).c_str(), nullptr) != 0;
  // Read before CheckFolder runs, whose own system call can overwrite the last error.
  const DWORD error = made ? 0 : GetLastError();
  // The folder's presence decides, not the call's result: for "a/b/" the loop has already made
  // "a/b", so the last call fails though all is well.
  if (CheckFolder(path) == 0) return 0;
  // A regular file holding the name gives ERROR_ALREADY_EXISTS, which ends as ENOTDIR.
  return error == ERROR_ACCESS_DENIED ? EACCES : error == ERROR_PATH_NOT_FOUND ? ENOENT : ENOTDIR;
}

PathKind KindOfPath(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(ExtendedLengthPathOf(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kFolder : PathKind::kRegularFile;
}

bool NamesADevice(const std::string& path) {
  // "\\.\PIPE\name", "\\.\COM1": the device namespace.
  return path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0;
}

// Compares volume serial number and file index, so hard links and different spellings of one file
// match. Backup semantics let folders be opened too.
bool SameExistingFile(const std::string& a, const std::string& b) {
  // Opening with no access rights still gives the volume and file index.
  const HANDLE first = CreateFileW(ExtendedLengthPathOf(a).c_str(), 0, kShareAll, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (first == INVALID_HANDLE_VALUE) return false;
  // The first handle stays open until both are compared, which keeps its index from passing to
  // another file.
  const HANDLE second = CreateFileW(ExtendedLengthPathOf(b).c_str(), 0, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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

}  // namespace korvane::application
