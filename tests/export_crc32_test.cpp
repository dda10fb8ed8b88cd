// The zip entries' CRC-32, each way of computing it (libdeflate's and the
// folding in wide registers) against a bitwise CRC written out here from
// the zip's polynomial: for the lengths where the folding changes its
// course (under one stride, whole strides, 16-byte blocks left over, a few
// bytes beyond them), from unaligned starts and after bytes already
// checksummed; and the check value everyone quotes, through the way
// production code takes.
#ifdef KORVANE_HAVE_LIBDEFLATE
#include "export/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/fast_path_backends.h"

namespace korvane {
namespace {

// One bit at a time, the reflected polynomial 0xEDB88320, inverted before
// and after: the definition, with nothing in common with either way.
std::uint32_t BitwiseCrc32(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void ExpectSameAsBitwise(const Crc32Way& way) {
  const auto crc32 = way.crc32;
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
        const unsigned char* bytes = data.data() + start;
        EXPECT_EQ(crc32(before, bytes, size), BitwiseCrc32(before, bytes, size))
            << "start " << start << ", size " << size << ", after " << std::hex << before;
      }
    }
  }
}

TEST(Crc32, CheckValue) {
  const char* text = "123456789";
  EXPECT_EQ(Crc32(0, reinterpret_cast<const unsigned char*>(text), std::strlen(text)), 0xcbf43926u);
  EXPECT_EQ(BitwiseCrc32(0, reinterpret_cast<const unsigned char*>(text), std::strlen(text)),
            0xcbf43926u);
}

TEST(Crc32, LibdeflatesIsTheBitwiseCrcForEveryShapeOfInput) {
  ExpectSameAsBitwise(*Crc32Path().plain);
}

TEST(Crc32, FoldedIsTheBitwiseCrcForEveryShapeOfInput) {
  KORVANE_REQUIRE_WIDE_TWIN(Crc32Path(), "the folded CRC-32");
  ExpectSameAsBitwise(*Crc32Path().wide);
}

}  // namespace
}  // namespace korvane
#endif  // KORVANE_HAVE_LIBDEFLATE
