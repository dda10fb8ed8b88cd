/*
 * Measures and positions open C streams with 64-bit calls, so offsets beyond 2 GB work; a size of
 * -1 means failure.
 */
#include <io.h>

#include <cerrno>
#include <cstdio>

#include "conversion/input/open_file_size.h"

namespace korvane {

std::int64_t SizeOfOpenFile(std::FILE* file) {
  return static_cast<std::int64_t>(_filelengthi64(_fileno(file)));
}

int SeekOpenFile(std::FILE* file, std::int64_t offset) {
  errno = 0;
  if (_fseeki64(file, offset, SEEK_SET) == 0) return 0;
  return errno != 0 ? errno : EIO;
}

}  // namespace korvane
