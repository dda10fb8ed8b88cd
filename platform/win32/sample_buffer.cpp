// Large buffers on Windows: committed virtual memory, whose pages are only
// given physical memory when first touched.
#include <windows.h>

#include "conversion/input/sample_buffer.h"

namespace korvane {

unsigned char* AllocateSampleBuffer(std::size_t bytes) {
  return static_cast<unsigned char*>(
      VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

void ReleaseSampleBuffer(unsigned char* buffer, std::size_t) {
  if (buffer != nullptr) VirtualFree(buffer, 0, MEM_RELEASE);
}

}  // namespace korvane
