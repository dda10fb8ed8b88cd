/*
 * Sizes and positions an open stdio stream with 64-bit offsets; pipes and devices report -1, since
 * only a regular file's st_size is its length.
 */
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>

#include "conversion/input/open_file_size.h"

namespace korvane {

std::int64_t SizeOfOpenFile(std::FILE* file) {
  struct stat status {};
  if (::fstat(::fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return static_cast<std::int64_t>(status.st_size);
}

int SeekOpenFile(std::FILE* file, std::int64_t offset) {
  static_assert(sizeof(off_t) >= 8, "64-bit file offsets are needed past 4 GiB");
  // Cleared so that an old errno is not reported; EIO stands in when none is set.
  errno = 0;
  if (::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0) return 0;
  return errno != 0 ? errno : EIO;
}

}  // namespace korvane
