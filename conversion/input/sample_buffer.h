// The working memory one conversion reads and formats its samples in (a
// bounded ring of blocks), and any other large buffer the core needs.
// Implemented in platform/.
#pragma once

#include <cstddef>

namespace korvane {

// Memory of bytes bytes. Pages are only committed when first touched, so a
// small file costs little of the reserved size. Null when unavailable.
unsigned char* AllocateSampleBuffer(std::size_t bytes);
void ReleaseSampleBuffer(unsigned char* buffer, std::size_t bytes);

}  // namespace korvane
