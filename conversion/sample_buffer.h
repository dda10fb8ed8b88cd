// The large buffer one conversion loads its samples into. Implemented in
// platform/.
#pragma once

#include <cstddef>

namespace korvane {

// Memory for the sample area. Pages are only committed when first touched, so
// a small file costs little of the reserved capacity. Null when unavailable.
unsigned char* AllocateSampleBuffer(std::size_t bytes);
void ReleaseSampleBuffer(unsigned char* buffer, std::size_t bytes);

}  // namespace korvane
