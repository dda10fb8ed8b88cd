// Writing a regular file through a pipe (vmsplice, then splice into the
// file) instead of write(): the kernel copies the bytes into the page cache
// from its own mapping of the caller's pages, which on virtualised kernels
// costs a fraction of write()'s copy from user memory (4.4 GB: 0.7 s
// against 2.1 s on the development machine).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>

namespace korvane {

class SplicedFileWriter {
 public:
  // WriteAt's answer when the file cannot take splices and nothing of the
  // data reached it: write it the ordinary way instead.
  static constexpr int kUnsupported = -1;

  // Null when the system has no pipe to spare or no splicing.
  static std::unique_ptr<SplicedFileWriter> Create();
  ~SplicedFileWriter();
  SplicedFileWriter(const SplicedFileWriter&) = delete;
  SplicedFileWriter& operator=(const SplicedFileWriter&) = delete;

  // Writes size bytes into fd (a regular file, not opened for appending) at
  // *offset, advancing it. Returns 0, kUnsupported, or the system's error.
  // When it returns, the kernel holds no reference to data: the caller may
  // reuse the memory at once.
  int WriteAt(int fd, const char* data, std::size_t size, off_t* offset);

 private:
  SplicedFileWriter(int readEnd, int writeEnd) : readEnd_(readEnd), writeEnd_(writeEnd) {}
  // Drops whatever the pipe still holds of the caller's pages.
  void Empty();

  int readEnd_;
  int writeEnd_;
};

}  // namespace korvane
