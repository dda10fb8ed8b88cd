// Table output on POSIX systems: a file descriptor opened for appending that
// remembers how long the file was, so a failed conversion can be undone.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "conversion/table_output.h"

#ifdef __linux__
#include "platform/linux/spliced_file_writer.h"
#endif

namespace korvane {

namespace {

class PosixFileTableOutput final : public TableOutput {
 public:
  PosixFileTableOutput(int fd, std::string path, bool created, off_t originalSize)
      : fd_(fd), path_(std::move(path)), created_(created), originalSize_(originalSize) {}

#ifdef __linux__
  // Regular files are written by splicing, at explicit offsets from the end
  // the file had when opened (the kernel refuses to splice into a file
  // opened for appending), for as long as nobody else writes to it.
  void SpliceFromNowOn() {
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0) return;
    splicer_ = SplicedFileWriter::Create();
    if (!splicer_) return;
    if (::fcntl(fd_, F_SETFL, flags & ~O_APPEND) != 0) {
      splicer_.reset();
      return;
    }
    spliceOffset_ = originalSize_;
  }
#endif

  ~PosixFileTableOutput() override {
    if (fd_ >= 0) ::close(fd_);
  }

  int Write(const char* data, std::size_t size) override {
#ifdef __linux__
    if (splicer_) {
      // Another program appending to the same file meanwhile would be
      // overwritten at our offsets: then append as it does instead.
      struct stat status {};
      if (::fstat(fd_, &status) == 0 && status.st_size == spliceOffset_) {
        const int result = splicer_->WriteAt(fd_, data, size, &spliceOffset_);
        if (result != SplicedFileWriter::kUnsupported) return result;
      }
      // Not spliced (and nothing of this block written): append the
      // ordinary way from here on.
      splicer_.reset();
      const int flags = ::fcntl(fd_, F_GETFL);
      if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_APPEND) != 0) return errno;
    }
#endif
    while (size > 0) {
      const ssize_t written = ::write(fd_, data, size);
      if (written < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (written == 0) return EIO;
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    return 0;
  }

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
#ifdef __linux__
  std::unique_ptr<SplicedFileWriter> splicer_;
  off_t spliceOffset_ = 0;
#endif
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
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (regular) size = status.st_size;
    auto output = std::make_unique<PosixFileTableOutput>(fd, path, created, size);
#ifdef __linux__
    if (regular) output->SpliceFromNowOn();
#endif
    return output;
  }
}

}  // namespace korvane
