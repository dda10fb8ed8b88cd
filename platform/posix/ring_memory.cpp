#include "export/ring_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace korvane {

namespace {

constexpr std::size_t kHugePageBytes = std::size_t{1} << 21;

}  // namespace

void RingMemoryRelease::operator()(unsigned char* memory) const {
  if (memory != nullptr) munmap(memory, mappedBytes);
}

RingMemory AllocateRingMemory(std::size_t bytes) {
  const std::size_t size = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  // Mapped one huge page larger, so that an aligned stretch fits; the rest
  // is given back.
  void* mapped = mmap(nullptr, size + kHugePageBytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  const std::size_t after = kHugePageBytes - (aligned - start);
  if (after > 0) munmap(reinterpret_cast<void*>(aligned + size), after);
  auto* memory = reinterpret_cast<unsigned char*>(aligned);
  // Only a request: without huge pages the memory is used as it is.
  madvise(memory, size, MADV_HUGEPAGE);
  return RingMemory(memory, RingMemoryRelease{size});
}

}  // namespace korvane
