#include "python/cancellable_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "conversion/input/open_file_size.h"

namespace korvane::python {

namespace {

// As short as the waits of the calling thread (released_run.cpp).
constexpr int kSliceMilliseconds = 20;
// A regular file's read is split so that the flag is looked at between the
// pieces even when the caller asks for a large block at once.
constexpr std::size_t kLargestRead = std::size_t{16} << 20;

thread_local const std::atomic<bool>* threadCancel = nullptr;

bool IsSet(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// 0 once fd has a byte to read, or its end, or an error for read to report.
int WaitForByte(int fd, const std::atomic<bool>* cancel) {
  for (;;) {
    if (IsSet(cancel)) return ECANCELED;
    pollfd watched{fd, POLLIN, 0};
    const int ready = ::poll(&watched, 1, kSliceMilliseconds);
    if (ready > 0) return 0;
    if (ready < 0 && errno != EINTR) return errno;
  }
}

class CancellableInput final : public WaveInput {
 public:
  CancellableInput(std::FILE* file, bool stream, const std::atomic<bool>* cancel)
      : file_(file), fd_(::fileno(file)), stream_(stream), cancel_(cancel) {}
  ~CancellableInput() override { std::fclose(file_); }
  CancellableInput(const CancellableInput&) = delete;
  CancellableInput& operator=(const CancellableInput&) = delete;

  int Read(unsigned char* out, std::size_t size, std::size_t* got) override {
    *got = 0;
    while (*got < size) {
      if (IsSet(cancel_)) return ECANCELED;
      if (stream_) {
        const int error = WaitForByte(fd_, cancel_);
        if (error != 0) return error;
      }
      const std::size_t wanted = size - *got < kLargestRead ? size - *got : kLargestRead;
      const ssize_t arrived = ::read(fd_, out + *got, wanted);
      if (arrived > 0) {
        *got += static_cast<std::size_t>(arrived);
      } else if (arrived == 0) {
        break;  // the end of the file
      } else if (errno != EINTR && errno != EAGAIN) {
        return errno;
      }
    }
    return 0;
  }

  int Seek(std::int64_t offset) override { return SeekOpenFile(file_, offset); }

  std::int64_t Size() override { return SizeOfOpenFile(file_); }

 private:
  std::FILE* file_;  // unbuffered: Seek and Size only
  int fd_;
  bool stream_;
  const std::atomic<bool>* cancel_;
};

}  // namespace

CancelScope::CancelScope(const std::atomic<bool>* cancel) : previous_(threadCancel) {
  threadCancel = cancel;
}

CancelScope::~CancelScope() { threadCancel = previous_; }

std::unique_ptr<WaveInput> OpenCancellableInput(const char* path, int* error) {
  // Without waiting: a named pipe opens at once even before it has a
  // writer, and its reads then wait in slices instead.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    *error = errno;
    ::close(fd);
    return nullptr;
  }
  const bool stream = !S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode);
  if (!stream) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    *error = errno;
    ::close(fd);
    return nullptr;
  }
  std::setvbuf(file, nullptr, _IONBF, 0);
  return std::make_unique<CancellableInput>(file, stream, threadCancel);
}

}  // namespace korvane::python
