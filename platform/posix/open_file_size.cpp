#include <sys/stat.h>

#include <cstdio>

#include "conversion/open_file_size.h"

namespace korvane {

std::int64_t SizeOfOpenFile(std::FILE* file) {
  struct stat status {};
  if (::fstat(::fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return static_cast<std::int64_t>(status.st_size);
}

}  // namespace korvane
