// Large buffers on POSIX systems: an anonymous mapping, so pages that are
// never filled are never touched, asking for 2 MiB pages so that filling it
// takes one page fault per 2 MiB rather than per 4 KiB.
#include <sys/mman.h>

#include <cstdio>

#include "conversion/input/sample_buffer.h"

namespace korvane {

unsigned char* AllocateSampleBuffer(std::size_t bytes) {
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  ::madvise(memory, bytes, MADV_HUGEPAGE);  // a hint: failure changes nothing
#endif
  return static_cast<unsigned char*>(memory);
}

void ReleaseSampleBuffer(unsigned char* buffer, std::size_t bytes) {
  if (buffer != nullptr) ::munmap(buffer, bytes);
}

}  // namespace korvane
