#include "conversion/input/open_file.h"

#include <cerrno>

namespace korvane {

// File names are bytes here: UTF-8 goes to the system as it is.
std::FILE* OpenFile(const char* path, const char* mode, int* error) {
  errno = 0;
  std::FILE* file = std::fopen(path, mode);
  if (file == nullptr) *error = errno != 0 ? errno : ENOENT;
  return file;
}

}  // namespace korvane
