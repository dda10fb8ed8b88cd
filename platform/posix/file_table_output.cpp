// Table output on POSIX systems: a file descriptor opened for appending that
// remembers how long the file was, so a failed conversion can be undone.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "conversion/table_output.h"
#include "platform/posix/write_all.h"

namespace korvane {

namespace {

class PosixFileTableOutput final : public TableOutput {
 public:
  PosixFileTableOutput(int fd, std::string path, bool created, off_t originalSize)
      : fd_(fd), path_(std::move(path)), created_(created), originalSize_(originalSize) {}

  ~PosixFileTableOutput() override {
    if (fd_ >= 0) ::close(fd_);
  }

  int Write(const char* data, std::size_t size) override { return WriteAll(fd_, data, size); }

  int Finish() override {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      // The descriptor is gone; reopen the path to undo what was appended.
      const int error = errno;
      Restore(-1);
      return error;
    }
    return 0;
  }

  void Discard() override {
    Restore(fd_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  void Restore(int fd) {
    if (created_) {
      ::unlink(path_.c_str());
      return;
    }
    if (fd >= 0) {
      if (::ftruncate(fd, originalSize_) != 0) {
        // Devices and pipes cannot be cut back; nothing else to do.
      }
      return;
    }
    if (::truncate(path_.c_str(), originalSize_) != 0) {
      // As above: best effort once the descriptor is gone.
    }
  }

  int fd_;
  std::string path_;
  bool created_;
  off_t originalSize_;
};

}  // namespace

std::unique_ptr<TableOutput> OpenFileTableOutput(const char* path, int* error) {
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC;
  for (;;) {
    int fd = ::open(path, kFlags);
    bool created = false;
    if (fd < 0 && errno == ENOENT) {
      // O_EXCL tells us that this conversion created the file, so a failure
      // removes it rather than leaving an empty or partial table behind.
      fd = ::open(path, kFlags | O_CREAT | O_EXCL, 0666);
      if (fd < 0 && errno == EEXIST) continue;  // created meanwhile: append
      created = fd >= 0;
    }
    if (fd < 0) {
      *error = errno;
      return nullptr;
    }
    struct stat status {};
    off_t size = 0;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) size = status.st_size;
    return std::make_unique<PosixFileTableOutput>(fd, path, created, size);
  }
}

}  // namespace korvane
