// The exports' ring memory: whatever size is asked for, all of it can be
// written and read back, it starts on a 2 MiB boundary (so that it can lie
// on huge pages; on Windows on the 64 KiB of its allocations), and blocks
// held at once do not overlap.
#ifdef KORVANE_HAVE_NLOHMANN_JSON
#include "export/ring_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace korvane {
namespace {

TEST(RingMemory, EverySizeIsWholeAlignedAndApart) {
  constexpr std::size_t kHuge = std::size_t{1} << 21;
#ifdef _WIN32
  constexpr std::size_t kAlignment = std::size_t{1} << 16;
#else
  constexpr std::size_t kAlignment = kHuge;
#endif
  const std::size_t sizes[] = {1, 4096, 512 * 1024, kHuge - 1, kHuge, kHuge + 1, 3 * kHuge + 5};
  std::vector<RingMemory> held;
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    RingMemory memory = AllocateRingMemory(size);
    ASSERT_NE(memory.get(), nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory.get()) % kAlignment, 0u);
    std::memset(memory.get(), static_cast<int>(size & 0xff), size);
    EXPECT_EQ(memory[size - 1], static_cast<unsigned char>(size & 0xff));
    held.push_back(std::move(memory));
  }
  // The earlier blocks were not overwritten by the later ones.
  for (std::size_t i = 0; i < held.size(); ++i) {
    const std::size_t size = sizes[i];
    EXPECT_EQ(held[i][0], static_cast<unsigned char>(size & 0xff)) << size;
    EXPECT_EQ(held[i][size - 1], static_cast<unsigned char>(size & 0xff)) << size;
  }
}

}  // namespace
}  // namespace korvane
#endif  // KORVANE_HAVE_NLOHMANN_JSON
