// Writing a stream of blocks into a regular file in pieces that begin and
// end on the file's page boundaries. The page cache takes a write that
// covers whole pages much faster than one that starts or ends inside a page
// (such a page is first prepared in part, then completed by the next
// write; docs/performance.md has the figures). A block's
// last partial page is held back and completed from the next block; Flush
// writes what is held at the end. Only for files no other program writes
// meanwhile (a new file before it has its name): what another program
// appended would land inside the held page's place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/posix/write_all.h"

namespace korvane {

class PageAlignedWriter {
 public:
  // position: the file offset of the first byte to be written.
  explicit PageAlignedWriter(std::uint64_t position) : position_(position) {}

  // Writes size bytes at data to fd in pieces of at most kLargestWrite,
  // holding back at most a page's part; returns 0 or the system's error code.
  int Write(int fd, const char* data, std::size_t size);
  // Writes the bytes held back; returns 0 or the system's error code.
  int Flush(int fd);

  static constexpr std::size_t kPage = 4096;

 private:
  int WriteOut(int fd, const char* data, std::size_t size);

  std::uint64_t position_;  // the file offset of held_[0], or of the next byte
  std::size_t heldBytes_ = 0;
  alignas(64) char held_[kPage];
};

}  // namespace korvane
