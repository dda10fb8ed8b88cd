// A new output file on POSIX systems: written under a temporary name in the
// same folder (".NAME.XXXXXX.part") and moved into place when complete, so
// readers never see a partial file and a failure or a kill leaves the
// earlier file as it was. Without replace, the move is made with
// renameat2(RENAME_NOREPLACE), or link() where the file system lacks it, so
// a file that appeared meanwhile is not clobbered either.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "conversion/table_output.h"
#include "platform/posix/write_all.h"

namespace korvane {

namespace {

constexpr int kAttempts = 100;

std::string TemporaryPathFor(const std::string& path, unsigned serial) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(serial) +
         ".part";
}

// Moves from to to, failing with EEXIST when to exists.
int MoveWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#endif
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

class PosixNewFileOutput final : public NewFileOutput {
 public:
  PosixNewFileOutput(int fd, std::string path, std::string temporary, bool replace)
      : fd_(fd), path_(std::move(path)), temporary_(std::move(temporary)), replace_(replace) {}

  ~PosixNewFileOutput() override { Discard(); }

  const std::string& temporaryPath() const override { return temporary_; }

  int Write(const char* data, std::size_t size) override { return WriteAll(fd_, data, size); }

  int Finish() override {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      const int error = errno;
      RemoveTemporary();
      return error;
    }
    if (temporary_.empty()) return 0;  // written directly
    int error = 0;
    if (replace_) {
      if (::rename(temporary_.c_str(), path_.c_str()) != 0) error = errno;
    } else {
      error = MoveWithoutReplacing(temporary_, path_);
    }
    if (error != 0) {
      RemoveTemporary();
      return error;
    }
    temporary_.clear();
    return 0;
  }

  void Discard() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    RemoveTemporary();
  }

 private:
  void RemoveTemporary() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
  }

  int fd_;
  std::string path_;
  std::string temporary_;
  bool replace_;
};

}  // namespace

std::unique_ptr<NewFileOutput> OpenNewFileOutput(const char* path, bool replace, int* error) {
  struct stat status {};
  if (::stat(path, &status) == 0) {
    if (!replace) {
      *error = EEXIST;
      return nullptr;
    }
    if (S_ISDIR(status.st_mode)) {
      *error = EISDIR;
      return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
      // A device or a pipe cannot be replaced: write into it.
      const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
      if (fd < 0) {
        *error = errno;
        return nullptr;
      }
      return std::make_unique<PosixNewFileOutput>(fd, path, "", replace);
    }
  }
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string temporary = TemporaryPathFor(path, serial.fetch_add(1));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      return std::make_unique<PosixNewFileOutput>(fd, path, std::move(temporary), replace);
    }
    if (errno != EEXIST) {
      *error = errno;
      return nullptr;
    }
  }
  *error = EEXIST;
  return nullptr;
}

std::unique_ptr<TableOutput> OpenNewFileTableOutput(const char* path, int* error) {
  return OpenNewFileOutput(path, false, error);
}

std::unique_ptr<TableOutput> OpenReplacingFileTableOutput(const char* path, int* error) {
  return OpenNewFileOutput(path, true, error);
}

}  // namespace korvane
