#include "platform/linux/spliced_file_writer.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace korvane {

std::unique_ptr<SplicedFileWriter> SplicedFileWriter::Create() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return nullptr;
  // A pipe as large as a block moves it in one go; when the system's pipe
  // limits refuse that, the default size still works, in more steps.
  constexpr int kPipeBytes = 1 << 20;
  (void)::fcntl(ends[1], F_SETPIPE_SZ, kPipeBytes);
  return std::unique_ptr<SplicedFileWriter>(new SplicedFileWriter(ends[0], ends[1]));
}

SplicedFileWriter::~SplicedFileWriter() {
  ::close(readEnd_);
  ::close(writeEnd_);
}

int SplicedFileWriter::WriteAt(int fd, const char* data, std::size_t size, off_t* offset) {
  bool anyWritten = false;
  while (size > 0) {
    iovec piece{const_cast<char*>(data), size};
    const ssize_t queued = ::vmsplice(writeEnd_, &piece, 1, 0);
    if (queued < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      if (!anyWritten && (error == EINVAL || error == ENOSYS)) return kUnsupported;
      return error;
    }
    // The pipe now refers to the caller's pages: move them all into the file
    // before returning, or drop them on failure.
    std::size_t left = static_cast<std::size_t>(queued);
    while (left > 0) {
      loff_t at = *offset;
      const ssize_t moved = ::splice(readEnd_, nullptr, fd, &at, left, 0);
      if (moved > 0) {
        *offset = static_cast<off_t>(at);
        left -= static_cast<std::size_t>(moved);
        anyWritten = true;
        continue;
      }
      if (moved < 0 && errno == EINTR) continue;
      const int error = moved == 0 ? EIO : errno;
      Empty();
      if (!anyWritten && (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP)) {
        return kUnsupported;
      }
      return error;
    }
    data += queued;
    size -= static_cast<std::size_t>(queued);
  }
  return 0;
}

void SplicedFileWriter::Empty() {
  // Reading copies the rest out and releases the pages; the pipe is only
  // ever filled from one block, so this ends.
  char scratch[4096];
  const int flags = ::fcntl(readEnd_, F_GETFL);
  (void)::fcntl(readEnd_, F_SETFL, flags | O_NONBLOCK);
  for (;;) {
    const ssize_t got = ::read(readEnd_, scratch, sizeof scratch);
    if (got > 0 || (got < 0 && errno == EINTR)) continue;
    break;
  }
  (void)::fcntl(readEnd_, F_SETFL, flags);
}

}  // namespace korvane
