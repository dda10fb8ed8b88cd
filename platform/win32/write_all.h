// Writing a whole block to a file handle, as every file output does.
#pragma once

#include <windows.h>

#include <cstddef>

namespace korvane {

// Writes size bytes at data to file; returns 0 or an errno-style code.
int WriteAll(HANDLE file, const char* data, std::size_t size);

}  // namespace korvane
