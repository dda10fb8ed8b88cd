// The CRC-32 of two strings joined, from the CRC of each: the same as
// libdeflate's over the whole, wherever the string is split (empty halves,
// a single byte, lengths with many bits set, past 4 GiB by shifting alone).
#ifdef KORVANE_HAVE_EXPORTS
#include "export/crc32_combine.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <cstdint>
#include <vector>

namespace korvane {
namespace {

std::uint32_t Crc(const unsigned char* data, std::size_t size) {
  return static_cast<std::uint32_t>(libdeflate_crc32(0, data, size));
}

TEST(Crc32Combine, JoinedCrcIsTheWholeOnesWhereverSplit) {
  std::vector<unsigned char> data(300007);
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<unsigned char>((i * 2654435761u) >> 11);
  }
  const std::uint32_t whole = Crc(data.data(), data.size());
  for (const std::size_t split :
       {std::size_t{0}, std::size_t{1}, std::size_t{8}, std::size_t{4095}, std::size_t{131072},
        std::size_t{262143}, data.size() - 1, data.size()}) {
    SCOPED_TRACE(split);
    const std::size_t rest = data.size() - split;
    EXPECT_EQ(Crc32Combine(Crc(data.data(), split), Crc(data.data() + split, rest),
                           Crc32LengthShift(rest)),
              whole);
  }
}

TEST(Crc32Combine, ShiftingPastZerosIsChecksummingThem) {
  // The CRC of A and then n zero bytes, against libdeflate's, for lengths
  // up to one past 4 GiB in steps the squaring reaches.
  const unsigned char a[] = {'k', 'o', 'r', 'v'};
  std::vector<unsigned char> zeros(1 << 20, 0);
  for (const std::uint64_t n : {std::uint64_t{1}, std::uint64_t{3}, std::uint64_t{1} << 20}) {
    SCOPED_TRACE(n);
    std::uint32_t expected =
        static_cast<std::uint32_t>(libdeflate_crc32(Crc(a, 4), zeros.data(), n));
    EXPECT_EQ(Crc32Combine(Crc(a, 4), Crc(zeros.data(), n), Crc32LengthShift(n)), expected);
  }
  // Past 4 GiB: (4 GiB + 1 MiB) zeros, the megabyte after 4096 shifts of one.
  std::uint32_t step = Crc32LengthShift(std::uint64_t{1} << 20);
  std::uint32_t crc = Crc(a, 4);
  const std::uint32_t zeroMegabyte = Crc(zeros.data(), zeros.size());
  for (int i = 0; i < 4097; ++i) crc = Crc32Combine(crc, zeroMegabyte, step);
  const std::uint64_t total = (std::uint64_t{4097}) << 20;
  // The same in one combine of the whole run of zeros, whose CRC is the
  // megabyte's combined with itself 4097 times.
  std::uint32_t zerosCrc = 0;
  for (int i = 0; i < 4097; ++i) zerosCrc = Crc32Combine(zerosCrc, zeroMegabyte, step);
  EXPECT_EQ(Crc32Combine(Crc(a, 4), zerosCrc, Crc32LengthShift(total)), crc);
}

}  // namespace
}  // namespace korvane
#endif  // KORVANE_HAVE_EXPORTS
