/*
 * Repeats write() until the whole block is taken, since one call may accept only a part.
 */
#include "platform/posix/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace korvane {

int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size < kLargestWrite ? size : kLargestWrite);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without this, a write that takes nothing would loop forever.
    if (written == 0) return EIO;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace korvane
