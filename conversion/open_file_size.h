// The size of an open file, which standard C++ cannot tell for a FILE*.
// Implemented in platform/.
#pragma once

#include <cstdint>
#include <cstdio>

namespace korvane {

// Size in bytes of an open file, or -1 when it cannot be told (pipes).
std::int64_t SizeOfOpenFile(std::FILE* file);

}  // namespace korvane
