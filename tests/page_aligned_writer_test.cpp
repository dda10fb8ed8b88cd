// Blocks written into a regular file in whole pages: whatever the block
// sizes and the offset the file starts at, the file ends up holding exactly
// the bytes given, in order; between writes it holds whole pages only (the
// rest of a page waits for the next block), and a failed write is reported.
#ifndef _WIN32
#include "platform/posix/page_aligned_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace korvane {
namespace {

std::string Bytes(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<char>(seed >> 24);
  }
  return bytes;
}

off_t SizeOf(int fd) {
  struct stat status {};
  EXPECT_EQ(::fstat(fd, &status), 0);
  return status.st_size;
}

TEST(PageAlignedWriter, WritesEveryByteInOrderAndOnlyWholePagesBeforeTheFlush) {
  constexpr std::size_t kPage = PageAlignedWriter::kPage;
  struct Case {
    const char* what;
    std::size_t existing;  // bytes already in the file: where the writer starts
    std::vector<std::size_t> blocks;
  };
  const Case cases[] = {
      {"one block of whole pages", 0, {3 * kPage}},
      {"blocks that end inside pages", 0, {23, 4095, 4097, 1, 128 * 1024 + 5, 300000}},
      {"blocks smaller than the rest of a page", 0, {10, 10, 10, kPage, 7}},
      {"a table's blocks", 0, {1114000, 1113999, 1114112, 65}},
      {"from offset 23", 23, {4096, 200000, 3}},
      {"from a page boundary past 0", kPage, {kPage - 1, 2, 5000}},
      {"from a page less one", kPage - 1, {1, 1, 128 * 1024}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ScratchDir dir;
    const std::string path = dir.file("table.csv");
    std::string expected = Bytes(c.existing, 7);
    testing::WriteWholeFile(path, expected);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    PageAlignedWriter writer(c.existing);
    std::uint32_t seed = 1;
    for (const std::size_t size : c.blocks) {
      const std::string block = Bytes(size, ++seed);
      ASSERT_EQ(writer.Write(fd, block.data(), block.size()), 0);
      expected += block;
      // What is in the file ends on a page boundary (or is what was there).
      const off_t sizeNow = SizeOf(fd);
      EXPECT_TRUE(sizeNow % kPage == 0 || sizeNow == static_cast<off_t>(c.existing)) << sizeNow;
      EXPECT_LE(expected.size() - static_cast<std::size_t>(sizeNow), kPage);
    }
    ASSERT_EQ(writer.Flush(fd), 0);
    ASSERT_EQ(::close(fd), 0);
    EXPECT_TRUE(testing::SameBytes(testing::ReadWholeFile(path), expected));
  }
}

TEST(PageAlignedWriter, ReportsAFailedWrite) {
  const testing::ScratchDir dir;
  const std::string path = dir.file("table.csv");
  testing::WriteWholeFile(path, "");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);  // writes fail
  ASSERT_GE(fd, 0);
  const std::string block = Bytes(10000, 3);
  PageAlignedWriter writer(0);
  EXPECT_EQ(writer.Write(fd, block.data(), block.size()), EBADF);
  // Bytes held back fail when they go out.
  PageAlignedWriter holding(0);
  EXPECT_EQ(holding.Write(fd, block.data(), 100), 0);
  EXPECT_EQ(holding.Flush(fd), EBADF);
  ::close(fd);
}

}  // namespace
}  // namespace korvane
#endif
