// Writing a whole block to a file descriptor, as every file output does.
#pragma once

#include <cstddef>

namespace korvane {

// Writes size bytes at data to fd, retrying after signals; returns 0 or the
// system's error code.
int WriteAll(int fd, const char* data, std::size_t size);

}  // namespace korvane
