// Table output on POSIX systems. An existing file is appended to through a
// descriptor that remembers how long the file was, so a failed conversion
// can be undone; a missing one is made as a new file that gets its name only
// when the table is complete (new_file_output.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "conversion/job/table_output.h"
#include "platform/posix/write_all.h"

namespace korvane {

namespace {

constexpr int kAttempts = 100;

class PosixAppendingOutput final : public TableOutput {
 public:
  PosixAppendingOutput(int fd, std::string path, off_t originalSize)
      : fd_(fd), path_(std::move(path)), originalSize_(originalSize) {}

  ~PosixAppendingOutput() override {
    if (fd_ >= 0) ::close(fd_);
  }

  int Write(const char* data, std::size_t size) override { return WriteAll(fd_, data, size); }

  int Finish() override {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      // The descriptor is gone; reopen the path to undo what was appended.
      const int error = errno;
      if (::truncate(path_.c_str(), originalSize_) != 0) {
        // Best effort once the descriptor is gone.
      }
      return error;
    }
    return 0;
  }

  void Discard() override {
    if (fd_ < 0) return;
    if (::ftruncate(fd_, originalSize_) != 0) {
      // Devices and pipes cannot be cut back; nothing else to do.
    }
    ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  std::string path_;
  off_t originalSize_;
};

}  // namespace

std::unique_ptr<TableOutput> OpenFileTableOutput(const char* path, int* error) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
      struct stat status {};
      off_t size = 0;
      if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) size = status.st_size;
      return std::make_unique<PosixAppendingOutput>(fd, path, size);
    }
    if (errno != ENOENT) {
      *error = errno;
      return nullptr;
    }
    std::unique_ptr<TableOutput> created = OpenNewFileTableOutput(path, error);
    if (created || *error != EEXIST) return created;
    // Created meanwhile by someone else: append to it.
  }
  *error = EEXIST;
  return nullptr;
}

}  // namespace korvane
