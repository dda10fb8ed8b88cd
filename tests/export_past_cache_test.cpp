// Both ways of copying a block for another thread, the streaming stores
// every x86 build takes and the plain ones of the others: every byte
// arrives, from every alignment of the output and for sizes under, at and
// past a 16-byte store, and no byte beside the output changes.
#include "export/past_cache.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace korvane {
namespace {

struct CopyWay {
  const char* name;
  void (*copy)(unsigned char* out, const unsigned char* from, std::size_t size);
  void (*end)();
};

TEST(PastCache, EveryWayCopiesEveryByteAndNoneBeside) {
  std::vector<CopyWay> ways{{"cached stores", &CopyWithCachedStores, &EndCopiesWithCachedStores},
                            {"in use", &CopyPastCache, &EndCopiesPastCache}};
#if defined(__SSE2__)
  ways.push_back({"streaming stores", &CopyWithStreamingStores, &EndCopiesWithStreamingStores});
#endif
  std::vector<unsigned char> from(4096 + 64);
  for (std::size_t i = 0; i < from.size(); ++i) from[i] = static_cast<unsigned char>(i * 37 + 11);
  for (const CopyWay& way : ways) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
      for (const std::size_t size : {0, 1, 15, 16, 17, 31, 32, 33, 100, 4096}) {
        SCOPED_TRACE(std::string(way.name) + ", offset " + std::to_string(offset) + ", size " +
                     std::to_string(size));
        alignas(16) unsigned char out[4096 + 64];
        for (unsigned char& byte : out) byte = 0xa5;
        way.copy(out + 16 + offset, from.data() + offset, size);
        way.end();
        for (std::size_t i = 0; i < sizeof out; ++i) {
          const bool inside = i >= 16 + offset && i < 16 + offset + size;
          const unsigned char expected = inside ? from[i - 16] : 0xa5;
          if (out[i] != expected) {
            ADD_FAILURE() << "byte " << i << " is " << int{out[i]} << ", not " << int{expected};
            break;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace korvane
