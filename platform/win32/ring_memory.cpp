// The rings' memory on Windows: committed virtual memory (its pages get
// physical memory when first touched), reserved one huge page larger so
// that an aligned stretch fits; released from the start of the allocation.
#include <windows.h>

#include <cstdint>
#include <new>

#include "export/ring_memory.h"

namespace korvane {

namespace {

constexpr std::size_t kHugePageBytes = std::size_t{1} << 21;

}  // namespace

void RingMemoryRelease::operator()(unsigned char* memory) const {
  if (memory == nullptr) return;
  MEMORY_BASIC_INFORMATION region{};
  if (VirtualQuery(memory, &region, sizeof region) != 0) {
    VirtualFree(region.AllocationBase, 0, MEM_RELEASE);
  }
}

RingMemory AllocateRingMemory(std::size_t bytes) {
  const std::size_t size = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  void* reserved =
      VirtualAlloc(nullptr, size + kHugePageBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (reserved == nullptr) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(reserved);
  const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  return RingMemory(reinterpret_cast<unsigned char*>(aligned), RingMemoryRelease{size});
}

}  // namespace korvane
