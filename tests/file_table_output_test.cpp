// The real file output appends: what another program appends to the same
// file while a table is written stays, between our blocks.
#ifndef _WIN32
#include "conversion/job/table_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace korvane {
namespace {

using testing::ReadWholeFile;
using testing::ScratchDir;
using testing::WriteWholeFile;

TEST(FileTableOutput, AnotherProgramAppendingMeanwhileIsNotOverwritten) {
  ScratchDir dir;
  WriteWholeFile(dir.file("out.csv"), "earlier\n");
  int error = 0;
  std::unique_ptr<TableOutput> output = OpenFileTableOutput(dir.file("out.csv").c_str(), &error);
  ASSERT_NE(output, nullptr);
  // Larger than one write call takes.
  const std::string first(300000, 'a');
  const std::string second(300000, 'b');
  ASSERT_EQ(output->Write(first.data(), first.size()), 0);
  const int other = ::open(dir.file("out.csv").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::write(other, "theirs\n", 7), 7);
  ::close(other);
  ASSERT_EQ(output->Write(second.data(), second.size()), 0);
  ASSERT_EQ(output->Finish(), 0);
  EXPECT_TRUE(testing::SameBytes(ReadWholeFile(dir.file("out.csv")),
                                 "earlier\n" + first + "theirs\n" + second));
}

}  // namespace
}  // namespace korvane
#endif
