#include "platform/posix/pending_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace korvane {

namespace {

constexpr int kAttempts = 100;

std::atomic<unsigned> temporarySerial{0};

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string TemporaryPathFor(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + "." + std::to_string(::getpid()) + "-" +
         std::to_string(temporarySerial.fetch_add(1)) + ".part";
}

// The errors of open(O_TMPFILE) where the file system (EOPNOTSUPP) or the
// kernel (EISDIR, EINVAL: it took the flag for O_DIRECTORY) has no unnamed
// files, rather than the folder being unusable.
bool MeansNoUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

std::string ProcPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// linkat() names an unnamed file through its /proc path; without /proc
// mounted (some containers) it could not, so such a file is not used.
bool CanBeNamed(int fd) {
  struct stat viaProc {};
  struct stat direct {};
  return ::stat(ProcPathOf(fd).c_str(), &viaProc) == 0 && ::fstat(fd, &direct) == 0 &&
         viaProc.st_dev == direct.st_dev && viaProc.st_ino == direct.st_ino;
}

int LinkTo(int fd, const std::string& path) {
  if (::linkat(AT_FDCWD, ProcPathOf(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return 0;
  }
  return errno;
}

// Moves from to to, failing with EEXIST when to exists. renameat2() checks
// and moves in one step; link() does the same where the file system has no
// RENAME_NOREPLACE.
int MoveWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#endif
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

// close() with its error; EINTR leaves the descriptor closed on Linux.
int CloseReporting(int fd) { return ::close(fd) != 0 && errno != EINTR ? errno : 0; }

}  // namespace

int OpenUnnamedInFolder(const char* folder, int flags, mode_t mode) {
#ifdef O_TMPFILE
  return ::open(folder, O_TMPFILE | flags, mode);
#else
  (void)folder;
  (void)flags;
  (void)mode;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

int PendingFile::Open(const std::string& path, Naming naming, OpenUnnamedFunction openUnnamed) {
  Abandon();
  path_ = path;
  if (naming == Naming::kUnnamedWhenPossible) {
    const int fd = openUnnamed(FolderOf(path).c_str(), O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0 && CanBeNamed(fd)) {
      fd_ = fd;
      return 0;
    }
    if (fd >= 0) {
      ::close(fd);
    } else if (!MeansNoUnnamedFiles(errno)) {
      return errno;
    }
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string temporary = TemporaryPathFor(path);
    const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      temporary_ = std::move(temporary);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int PendingFile::Commit(bool replace) {
  if (fd_ < 0) return EBADF;
  return temporary_.empty() ? LinkUnnamed(replace) : MoveTemporary(replace);
}

int PendingFile::LinkUnnamed(bool replace) {
  int error = LinkTo(fd_, path_);
  bool named = error == 0;
  if (error == EEXIST && replace) {
    // linkat() never replaces: name the file aside, then rename() it over
    // the old one in one step. A kill between the two leaves the complete
    // file under its temporary name.
    for (int attempt = 0; attempt < kAttempts && !named; ++attempt) {
      const std::string temporary = TemporaryPathFor(path_);
      error = LinkTo(fd_, temporary);
      if (error == EEXIST) continue;
      if (error != 0) break;
      error = ::rename(temporary.c_str(), path_.c_str()) == 0 ? 0 : errno;
      if (error != 0) ::unlink(temporary.c_str());
      named = error == 0;
      break;
    }
  }
  const int closeError = CloseReporting(fd_);
  fd_ = -1;
  if (!named) return error;
  if (closeError != 0) {
    // Not seen on the local file systems that have unnamed files, but a
    // file whose bytes may not have been kept must not stay named.
    ::unlink(path_.c_str());
    return closeError;
  }
  return 0;
}

int PendingFile::MoveTemporary(bool replace) {
  int error = CloseReporting(fd_);
  fd_ = -1;
  if (error == 0) {
    if (replace) {
      error = ::rename(temporary_.c_str(), path_.c_str()) == 0 ? 0 : errno;
    } else {
      error = MoveWithoutReplacing(temporary_, path_);
    }
  }
  if (error != 0) {
    Abandon();
    return error;
  }
  temporary_.clear();
  return 0;
}

void PendingFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace korvane
