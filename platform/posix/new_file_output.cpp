// A new output file on POSIX systems, given its name only when complete (see
// pending_file.h): an unnamed file where the file system has them, else a
// temporary name in the same folder; writers that open the file by name
// always get the temporary name. Without replace, a file that appeared
// meanwhile is not clobbered either.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "conversion/job/table_output.h"
#include "platform/posix/page_aligned_writer.h"
#include "platform/posix/pending_file.h"
#include "platform/posix/write_all.h"

namespace korvane {

namespace {

class PosixNewFileOutput final : public NewFileOutput {
 public:
  // A device or a pipe, written directly.
  explicit PosixNewFileOutput(int deviceFd) : deviceFd_(deviceFd), replace_(true) {}
  explicit PosixNewFileOutput(bool replace) : replace_(replace) {}

  ~PosixNewFileOutput() override { Discard(); }

  PendingFile& file() { return file_; }

  // Empty for a device, and for an unnamed file, which only the byte-stream
  // openers below make.
  const std::string& temporaryPath() const override { return file_.temporaryPath(); }

  int Write(const char* data, std::size_t size) override {
    if (deviceFd_ >= 0) return WriteAll(deviceFd_, data, size);
    return writer_.Write(file_.fd(), data, size);
  }

  int Finish() override {
    if (deviceFd_ < 0) {
      if (const int error = writer_.Flush(file_.fd())) return error;
      return file_.Commit(replace_);
    }
    const int fd = deviceFd_;
    deviceFd_ = -1;
    return ::close(fd) != 0 && errno != EINTR ? errno : 0;
  }

  void Discard() override {
    if (deviceFd_ >= 0) ::close(deviceFd_);
    deviceFd_ = -1;
    file_.Abandon();
  }

 private:
  int deviceFd_ = -1;
  PendingFile file_;
  PageAlignedWriter writer_{0};
  bool replace_;
};

std::unique_ptr<PosixNewFileOutput> Open(const char* path, bool replace, PendingFile::Naming naming,
                                         int* error) {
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
      return std::make_unique<PosixNewFileOutput>(fd);
    }
  }
  auto output = std::make_unique<PosixNewFileOutput>(replace);
  *error = output->file().Open(path, naming);
  if (*error != 0) return nullptr;
  return output;
}

}  // namespace

std::unique_ptr<NewFileOutput> OpenNewFileOutput(const char* path, bool replace, int* error) {
  return Open(path, replace, PendingFile::Naming::kTemporaryName, error);
}

std::unique_ptr<TableOutput> OpenNewFileTableOutput(const char* path, int* error) {
  return Open(path, false, PendingFile::Naming::kUnnamedWhenPossible, error);
}

std::unique_ptr<TableOutput> OpenReplacingFileTableOutput(const char* path, int* error) {
  return Open(path, true, PendingFile::Naming::kUnnamedWhenPossible, error);
}

}  // namespace korvane
