// Memory for the exports' rings and read buffers, on 2 MiB pages where the
// system gives them (transparent huge pages on request): the first touch of
// each 4 KiB page is dear under a hypervisor (docs/performance.md has the
// figures).
#pragma once

#include <cstddef>
#include <memory>

namespace korvane {

struct RingMemoryRelease {
  std::size_t mappedBytes = 0;
  void operator()(unsigned char* memory) const;
};

using RingMemory = std::unique_ptr<unsigned char[], RingMemoryRelease>;

// At least bytes of memory, aligned to 2 MiB (on Windows to the 64 KiB its
// allocations have) and not cleared beyond what the system does; throws std::bad_alloc when there
// is none, as new does.
RingMemory AllocateRingMemory(std::size_t bytes);

}  // namespace korvane
