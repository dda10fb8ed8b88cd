#include "platform/posix/page_aligned_writer.h"

#include <cstring>

#include "platform/posix/write_all.h"

namespace korvane {

int PageAlignedWriter::Write(int fd, const char* data, std::size_t size) {
  if (heldBytes_ > 0) {
    // Complete the held page first: it ends where the next page begins.
    const std::size_t pageEnd = kPage - static_cast<std::size_t>(position_ % kPage);
    const std::size_t room = pageEnd - heldBytes_;
    const std::size_t taken = size < room ? size : room;
    std::memcpy(held_ + heldBytes_, data, taken);
    heldBytes_ += taken;
    data += taken;
    size -= taken;
    if (heldBytes_ < pageEnd) return 0;
    heldBytes_ = 0;
    if (const int error = WriteOut(fd, held_, pageEnd)) return error;
  }
  while (size > 0) {
    // Up to the next boundary of kLargestWrite, or as many whole pages as
    // there are.
    std::size_t piece = kLargestWrite - static_cast<std::size_t>(position_ % kLargestWrite);
    if (piece > size) {
      const std::uint64_t wholeEnd = (position_ + size) / kPage * kPage;
      if (wholeEnd <= position_) break;
      piece = static_cast<std::size_t>(wholeEnd - position_);
    }
    if (const int error = WriteOut(fd, data, piece)) return error;
    data += piece;
    size -= piece;
  }
  std::memcpy(held_, data, size);
  heldBytes_ = size;
  return 0;
}

int PageAlignedWriter::Flush(int fd) {
  const std::size_t held = heldBytes_;
  heldBytes_ = 0;
  return held > 0 ? WriteOut(fd, held_, held) : 0;
}

int PageAlignedWriter::WriteOut(int fd, const char* data, std::size_t size) {
  const int error = WriteAll(fd, data, size);  // one write call: size <= kLargestWrite
  if (error == 0) position_ += size;
  return error;
}

}  // namespace korvane
