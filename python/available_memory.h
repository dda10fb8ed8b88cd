// How much memory the system could give a load now without swapping, so
// that a capture whose arrays cannot fit is refused before it is read
// rather than ended by the kernel half-way.
#pragma once

#include <cstdint>

namespace korvane::python {

// The kernel's estimate of memory available to new allocations (Linux's
// MemAvailable), or -1 when the system does not say.
std::int64_t AvailableMemoryBytes();

}  // namespace korvane::python
