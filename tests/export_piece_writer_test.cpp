// The thread that writes the exports' pieces while the next are made: every
// byte handed over arrives once and in order, whatever the ring's size and
// however full the pieces; a failing output stops the writing at its first
// failure, which Finish reports, and the maker is never left waiting.
#ifdef KORVANE_HAVE_EXPORTS
#include "export/piece_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "conversion/job/table_output.h"

namespace korvane {
namespace {

// Keeps what it is given; fails with error from the write that would pass
// limit bytes on, keeping nothing more.
class KeepingOutput final : public TableOutput {
 public:
  explicit KeepingOutput(std::size_t limit = SIZE_MAX, int error = 0)
      : limit_(limit), error_(error) {}
  int Write(const char* data, std::size_t size) override {
    ++writes;
    if (failed || bytes.size() + size > limit_) {
      failed = true;
      return error_;
    }
    bytes.insert(bytes.end(), data, data + size);
    return 0;
  }
  int Finish() override { return 0; }
  void Discard() override {}

  std::string bytes;
  int writes = 0;
  bool failed = false;

 private:
  std::size_t limit_;
  int error_;
};

unsigned char PatternByte(std::size_t k) { return static_cast<unsigned char>(k * 31 + k / 251); }

// Hands over total pattern bytes in pieces of sizes cycling through sizes.
void HandOver(PieceWriter& writer, std::size_t total, const std::vector<std::size_t>& sizes) {
  std::size_t done = 0;
  for (std::size_t n = 0; done < total; ++n) {
    const std::size_t size = std::min(sizes[n % sizes.size()], total - done);
    unsigned char* piece = writer.piece();
    for (std::size_t i = 0; i < size; ++i) piece[i] = PatternByte(done + i);
    writer.Write(size);
    done += size;
  }
}

TEST(PieceWriter, WritesEveryPieceOnceInOrder) {
  struct Case {
    const char* what;
    std::size_t pieces;
    std::size_t total;
    std::vector<std::size_t> sizes;
  };
  const std::vector<Case> cases = {
      {"nothing", 4, 0, {64}},
      {"less than one piece", 4, 10, {64}},
      {"the ring round many times", 4, 64 * 1000, {64}},
      {"a ring of one is made two", 1, 64 * 100, {64}},
      {"pieces partly filled and empty", 5, 50000, {64, 1, 0, 63, 17}},
      {"a large ring", 32, 64 * 5000 + 3, {64, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeepingOutput output;
    PieceWriter writer(&output, 64, c.pieces);
    EXPECT_EQ(writer.pieceBytes(), 64u);
    HandOver(writer, c.total, c.sizes);
    EXPECT_EQ(writer.Finish(), 0);
    EXPECT_EQ(writer.error(), 0);
    ASSERT_EQ(output.bytes.size(), c.total);
    for (std::size_t k = 0; k < c.total; ++k) {
      ASSERT_EQ(static_cast<unsigned char>(output.bytes[k]), PatternByte(k)) << "byte " << k;
    }
  }
}

TEST(PieceWriter, AFailedWriteEndsTheWritingAndIsReported) {
  for (const std::size_t limit : {std::size_t{0}, std::size_t{100}, std::size_t{64 * 40}}) {
    SCOPED_TRACE("the output full after " + std::to_string(limit) + " bytes");
    KeepingOutput output(limit, ENOSPC);
    {
      PieceWriter writer(&output, 64, 4);
      // Far more than the ring holds after the failure: handing over goes on.
      HandOver(writer, 64 * 1000, {64});
      EXPECT_EQ(writer.error(), ENOSPC);
      EXPECT_EQ(writer.Finish(), ENOSPC);
      EXPECT_EQ(writer.Finish(), ENOSPC);  // once finished, it stays so
    }
    // Whole pieces up to the failure, then not one more write.
    EXPECT_EQ(output.bytes.size(), limit / 64 * 64);
    EXPECT_EQ(output.writes, static_cast<int>(limit / 64) + 1);
    for (std::size_t k = 0; k < output.bytes.size(); ++k) {
      ASSERT_EQ(static_cast<unsigned char>(output.bytes[k]), PatternByte(k)) << "byte " << k;
    }
  }
}

TEST(PieceWriter, WhatIsHandedOverIsWrittenWhenTheWriterGoes) {
  KeepingOutput output;
  {
    PieceWriter writer(&output, 64, 8);
    HandOver(writer, 64 * 3, {64});
  }
  EXPECT_EQ(output.bytes.size(), 64u * 3);
}

}  // namespace
}  // namespace korvane
#endif
