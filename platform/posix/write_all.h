// Writing a whole block to a file descriptor, as every file output does.
#pragma once

#include <cstddef>

namespace korvane {

// The largest single write: the page cache takes the same bytes much faster
// in writes of this size than in 1 MiB writes (the measurements are in
// docs/performance.md).
inline constexpr std::size_t kLargestWrite = 128 * 1024;

// Writes size bytes at data to fd in writes of at most kLargestWrite,
// retrying after signals; returns 0 or the system's error code.
int WriteAll(int fd, const char* data, std::size_t size);

}  // namespace korvane
