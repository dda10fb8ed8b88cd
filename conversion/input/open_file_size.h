// The size of an open file, and moving to a 64-bit offset in it, which
// standard C++ cannot do for a FILE* (fseek takes a long, 32 bits on
// Windows). Implemented in platform/.
#pragma once

#include <cstdint>
#include <cstdio>

namespace korvane {

// Size in bytes of an open file, or -1 when it cannot be told (pipes).
std::int64_t SizeOfOpenFile(std::FILE* file);

// Moves file to byte offset from its start; 0 or the system's error code.
int SeekOpenFile(std::FILE* file, std::int64_t offset);

}  // namespace korvane
