// Small operating-system services the core needs beyond standard C++: the
// size of an open file and the large sample buffer. Implemented in platform/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace korvane {

// Size in bytes of an open file, or -1 when it cannot be told (pipes).
std::int64_t SizeOfOpenFile(std::FILE* file);

// Memory for the sample area. Pages are only committed when first touched, so
// a small file costs little of the reserved capacity. Null when unavailable.
unsigned char* AllocateSampleBuffer(std::size_t bytes);
void ReleaseSampleBuffer(unsigned char* buffer, std::size_t bytes);

}  // namespace korvane
