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

// Plain stores: the way of a build for processors without stores past the
// cache.
inline void CopyWithCachedStores(unsigned char* out, const unsigned char* from, std::size_t size) {
  std::memcpy(out, from, size);
}
inline void EndCopiesWithCachedStores() {}

#if defined(__SSE2__)
// Stores past the cache of 16 bytes each (the bytes before out's first
// 16-byte boundary and after its last one are stored plainly).
inline void CopyWithStreamingStores(unsigned char* out, const unsigned char* from,
                                    std::size_t size) {
  std::size_t done = (16 - reinterpret_cast<std::uintptr_t>(out) % 16) % 16;
  if (done > size) done = size;
  std::memcpy(out, from, done);
  for (; done + 16 <= size; done += 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + done),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done)));
  }
  std::memcpy(out + done, from + done, size - done);
}
// Orders the streaming stores before the stores after it.
inline void EndCopiesWithStreamingStores() { _mm_sfence(); }
#endif

// Copies size bytes to out past the cache where the build's processors can
// (every x86 build: SSE2 is in the baseline of both), else plainly.
inline void CopyPastCache(unsigned char* out, const unsigned char* from, std::size_t size) {
#if defined(__SSE2__)
  CopyWithStreamingStores(out, from, size);
#else
  CopyWithCachedStores(out, from, size);
#endif
}

// Orders the copies past the cache before the stores after it (the hand-over
// to the other thread).
inline void EndCopiesPastCache() {
#if defined(__SSE2__)
  EndCopiesWithStreamingStores();
#else
  EndCopiesWithCachedStores();
#endif
}

}  // namespace korvane
