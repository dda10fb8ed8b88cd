/*
 * Answers questions about paths from the file system at the moment of the call and keeps no state,
 * so an answer can be out of date once used. Failed lookups become false, kMissing or an errno
 * value.
 */
#include <sys/stat.h>

#include <cerrno>

#include "application/file_checks.h"

namespace korvane::application {

// lstat() does not follow links, so a dangling symbolic link exists here while KindOfPath calls it
// kMissing.
bool Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int CheckFolder(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return errno;
  return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

int MakeFolders(const std::string& path) {
  if (CheckFolder(path) == 0) return 0;
  // Each folder above it first; those that exist refuse, which is fine.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), 0777);
  }
  // For "/a/b/c" the loop has tried "/a" and "/a/b". The check below decides, not mkdir(), so a
  // folder made meanwhile by another process counts as success.
  const int error = ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
  return CheckFolder(path) == 0 ? 0 : error != 0 ? error : ENOTDIR;
}

PathKind KindOfPath(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return PathKind::kMissing;
  if (S_ISDIR(status.st_mode)) return PathKind::kFolder;
  return S_ISREG(status.st_mode) ? PathKind::kRegularFile : PathKind::kOther;
}

bool NamesADevice(const std::string& path) {
  if (path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0) return true;
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode));
}

// Hard links and symbolic links to one file match; a missing path never does.
bool SameExistingFile(const std::string& a, const std::string& b) {
  struct stat one {};
  struct stat two {};
  return ::stat(a.c_str(), &one) == 0 && ::stat(b.c_str(), &two) == 0 && one.st_dev == two.st_dev &&
         one.st_ino == two.st_ino;
}

}  // namespace korvane::application
