// Stores that go to memory without first fetching the lines into the cache,
// for blocks another thread hands to the kernel on another core while this
// one fills the next: plain stores into lines the other core read last fetch
// them back first, which made the mat export's converting thread three times
// slower than the same work alone. When both threads share one core, though,
// plain stores are cheaper (the values stay in the cache for the copy).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvane {

// Copies size bytes to out past the cache where the processor can (the
// bytes before out's first 16-byte boundary through it).
inline void CopyPastCache(unsigned char* out, const unsigned char* from, std::size_t size) {
#if defined(__SSE2__)
  std::size_t done = (16 - reinterpret_cast<std::uintptr_t>(out) % 16) % 16;
  if (done > size) done = size;
  std::memcpy(out, from, done);
  for (; done + 16 <= size; done += 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + done),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done)));
  }
  std::memcpy(out + done, from + done, size - done);
#else
  std::memcpy(out, from, size);
#endif
}

// Orders the copies past the cache before the stores after it (the hand-over
// to the other thread).
inline void EndCopiesPastCache() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace korvane
