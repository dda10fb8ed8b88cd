// The zip entries' CRC-32 against libdeflate's for the lengths where the
// folding changes its course (under one stride, whole strides, 16-byte
// blocks left over, a few bytes beyond them), from unaligned starts and
// after bytes already checksummed; and the check value everyone quotes.
#ifdef KORVANE_HAVE_EXPORTS
#include "export/crc32.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace korvane {
namespace {

TEST(Crc32, CheckValue) {
  const char* text = "123456789";
  EXPECT_EQ(Crc32(0, reinterpret_cast<const unsigned char*>(text), std::strlen(text)), 0xcbf43926u);
}

TEST(Crc32, SameAsLibdeflateForEveryShapeOfInput) {
  std::vector<unsigned char> data((1 << 17) + 300);
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
  }
  const std::size_t sizes[] = {
      0, 1, 15, 16, 255, 256, 257, 271, 272, 511, 512, 1000, 4109, 1u << 17, (1u << 17) + 13};
  for (const std::size_t start :
       {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
    for (const std::size_t size : sizes) {
      for (const std::uint32_t before : {0u, 0xffffffffu, 0x1234abcdu}) {
        SCOPED_TRACE(testing::Message()
                     << "start " << start << ", size " << size << ", after " << std::hex << before);
        const unsigned char* bytes = data.data() + start;
        EXPECT_EQ(Crc32(before, bytes, size),
                  static_cast<std::uint32_t>(libdeflate_crc32(before, bytes, size)));
      }
    }
  }
}

}  // namespace
}  // namespace korvane
#endif  // KORVANE_HAVE_EXPORTS
