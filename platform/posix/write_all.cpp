#include "platform/posix/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace korvane {

int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // A block goes out in pieces: the page cache takes the same bytes much
    // faster in writes of this size than in 1 MiB writes (the measurements
    // are in docs/performance.md).
    constexpr std::size_t kLargestWrite = 128 * 1024;
    const ssize_t written = ::write(fd, data, size < kLargestWrite ? size : kLargestWrite);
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

}  // namespace korvane
