// Splicing hands the kernel references to our pages; these tests hold it to
// copying them before WriteAt returns, and to writing nothing when it says
// the file cannot take splices. The file output splices at offsets of its
// own, which must not overwrite what another program appends meanwhile.
#ifdef __linux__
#include "platform/linux/spliced_file_writer.h"

#include "conversion/table_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace korvane {
namespace {

using testing::ReadWholeFile;
using testing::ScratchDir;
using testing::WriteWholeFile;

TEST(SplicedFileWriter, BufferReusedAtOnceLeavesTheWrittenBytesAlone) {
  ScratchDir dir;
  WriteWholeFile(dir.file("out.csv"), "earlier\n");
  const int fd = ::open(dir.file("out.csv").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  std::unique_ptr<SplicedFileWriter> writer = SplicedFileWriter::Create();
  ASSERT_NE(writer, nullptr);
  // Larger than a pipe holds, and not a whole number of pages.
  std::vector<char> buffer(3 * (1 << 20) + 123);
  std::string expected = "earlier\n";
  off_t offset = 8;
  for (char fill : {'a', 'b', 'c'}) {
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<char>(fill + i % 7);
    ASSERT_EQ(writer->WriteAt(fd, buffer.data(), buffer.size(), &offset), 0);
    expected.append(buffer.data(), buffer.size());
    std::fill(buffer.begin(), buffer.end(), 'X');  // the next block's text overwrites it
  }
  ::close(fd);
  EXPECT_EQ(offset, static_cast<off_t>(expected.size()));
  EXPECT_TRUE(ReadWholeFile(dir.file("out.csv")) == expected);
}

TEST(SplicedFileWriter, FileOpenedForAppendingIsRefusedWithNothingWritten) {
  ScratchDir dir;
  WriteWholeFile(dir.file("out.csv"), "earlier\n");
  const int fd = ::open(dir.file("out.csv").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  std::unique_ptr<SplicedFileWriter> writer = SplicedFileWriter::Create();
  ASSERT_NE(writer, nullptr);
  off_t offset = 8;
  const std::string block(100000, 'z');
  EXPECT_EQ(writer->WriteAt(fd, block.data(), block.size(), &offset),
            SplicedFileWriter::kUnsupported);
  EXPECT_EQ(offset, 8);
  // Nothing of the refused block lingers in the pipe to reach a later file.
  const int other = ::open(dir.file("other.csv").c_str(), O_WRONLY | O_CREAT, 0644);
  off_t otherOffset = 0;
  EXPECT_EQ(writer->WriteAt(other, "next\n", 5, &otherOffset), 0);
  ::close(other);
  ::close(fd);
  EXPECT_EQ(ReadWholeFile(dir.file("out.csv")), "earlier\n");
  EXPECT_EQ(ReadWholeFile(dir.file("other.csv")), "next\n");
}

TEST(FileTableOutput, AnotherProgramAppendingMeanwhileIsNotOverwritten) {
  ScratchDir dir;
  WriteWholeFile(dir.file("out.csv"), "earlier\n");
  int error = 0;
  std::unique_ptr<TableOutput> output = OpenFileTableOutput(dir.file("out.csv").c_str(), &error);
  ASSERT_NE(output, nullptr);
  const std::string first(70000, 'a');
  const std::string second(70000, 'b');
  ASSERT_EQ(output->Write(first.data(), first.size()), 0);
  const int other = ::open(dir.file("out.csv").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::write(other, "theirs\n", 7), 7);
  ::close(other);
  ASSERT_EQ(output->Write(second.data(), second.size()), 0);
  ASSERT_EQ(output->Finish(), 0);
  EXPECT_TRUE(ReadWholeFile(dir.file("out.csv")) == "earlier\n" + first + "theirs\n" + second);
}

}  // namespace
}  // namespace korvane
#endif
