#include <io.h>

#include <cstdio>

#include "conversion/open_file_size.h"

namespace korvane {

std::int64_t SizeOfOpenFile(std::FILE* file) {
  return static_cast<std::int64_t>(_filelengthi64(_fileno(file)));
}

}  // namespace korvane
