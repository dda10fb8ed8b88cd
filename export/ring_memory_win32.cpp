// The rings on Windows: committed pages of their own, so that a ring is
// page-aligned and given back whole, as mmap's are on Linux. Large pages
// need a privilege users do not hold, so none are asked for.
#include <windows.h>

#include <new>

#include "export/ring_memory.h"

namespace korvane {

void RingMemoryRelease::operator()(unsigned char* memory) const {
  if (memory != nullptr) VirtualFree(memory, 0, MEM_RELEASE);
}

RingMemory AllocateRingMemory(std::size_t bytes) {
  void* memory = VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (memory == nullptr) throw std::bad_alloc();
  return RingMemory(static_cast<unsigned char*>(memory), RingMemoryRelease{bytes});
}

}  // namespace korvane
