// The new-file outputs behind csv and xlsx, and behind a legacy table whose
// file is missing: the file appears under its name only when complete; an
// existing one is refused unless replacing, also when it appears while the
// new one is written; giving up leaves no trace.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "conversion/job/table_output.h"
#include "tests/test_support.h"

namespace korvane {
namespace {

using testing::FileExists;
using testing::ReadWholeFile;
using testing::ScratchDir;
using testing::WriteWholeFile;

std::size_t FileCount(const ScratchDir& dir) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++count;
  }
  return count;
}

TEST(NewFileOutput, AppearsOnlyWhenFinishedUnderATemporaryNameMeanwhile) {
  ScratchDir dir;
  int error = 0;
  std::unique_ptr<NewFileOutput> output =
      OpenNewFileOutput(dir.file("out.csv").c_str(), false, &error);
  ASSERT_NE(output, nullptr) << error;
  ASSERT_EQ(output->Write("a,b\n", 4), 0);
  EXPECT_FALSE(FileExists(dir.file("out.csv")));
  EXPECT_EQ(std::filesystem::path(output->temporaryPath()).parent_path(),
            std::filesystem::path(dir.file("out.csv")).parent_path());
  ASSERT_EQ(output->Finish(), 0);
  EXPECT_EQ(ReadWholeFile(dir.file("out.csv")), "a,b\n");
  EXPECT_EQ(FileCount(dir), 1u);
}

TEST(NewFileOutput, ExistingFileIsRefusedOrReplacedAndDiscardKeepsIt) {
  ScratchDir dir;
  WriteWholeFile(dir.file("out.csv"), "earlier\n");
  int error = 0;
  EXPECT_EQ(OpenNewFileOutput(dir.file("out.csv").c_str(), false, &error), nullptr);
  EXPECT_EQ(error, EEXIST);

  std::unique_ptr<NewFileOutput> discarded =
      OpenNewFileOutput(dir.file("out.csv").c_str(), true, &error);
  ASSERT_NE(discarded, nullptr);
  ASSERT_EQ(discarded->Write("new\n", 4), 0);
  discarded->Discard();
  EXPECT_EQ(ReadWholeFile(dir.file("out.csv")), "earlier\n");
  EXPECT_EQ(FileCount(dir), 1u);

  std::unique_ptr<NewFileOutput> replacing =
      OpenNewFileOutput(dir.file("out.csv").c_str(), true, &error);
  ASSERT_NE(replacing, nullptr);
  ASSERT_EQ(replacing->Write("new\n", 4), 0);
  ASSERT_EQ(replacing->Finish(), 0);
  EXPECT_EQ(ReadWholeFile(dir.file("out.csv")), "new\n");
  EXPECT_EQ(FileCount(dir), 1u);
}

// The null device exists, as on every system: a new file may not take its
// name, and with replace the output goes into it.
TEST(NewFileOutput, TheNullDeviceExistsAndIsWrittenIntoWhenReplacing) {
#ifdef _WIN32
  const char* nullDevice = "NUL";
#else
  const char* nullDevice = "/dev/null";
#endif
  int error = 0;
  EXPECT_EQ(OpenNewFileOutput(nullDevice, false, &error), nullptr);
  EXPECT_EQ(error, EEXIST);
  std::unique_ptr<NewFileOutput> device = OpenNewFileOutput(nullDevice, true, &error);
  ASSERT_NE(device, nullptr) << "error " << error;
  EXPECT_EQ(device->Write("new\n", 4), 0);
  EXPECT_EQ(device->Finish(), 0);
}

TEST(NewFileOutput, FileAppearingMeanwhileIsNotClobbered) {
  ScratchDir dir;
  int error = 0;
  std::unique_ptr<NewFileOutput> output =
      OpenNewFileOutput(dir.file("out.csv").c_str(), false, &error);
  ASSERT_NE(output, nullptr);
  ASSERT_EQ(output->Write("ours\n", 5), 0);
  WriteWholeFile(dir.file("out.csv"), "theirs\n");
  EXPECT_EQ(output->Finish(), EEXIST);
  EXPECT_EQ(ReadWholeFile(dir.file("out.csv")), "theirs\n");
  EXPECT_EQ(FileCount(dir), 1u);
}

// The byte-stream openers, the legacy table's among them when its file is
// missing, through what the record writer does with them: write in blocks,
// then Finish, or Discard after a failure.
TEST(NewFileOutput, StreamedNewFilesAppearWholeOrNotAtAll) {
  struct Opener {
    const char* name;
    OpenTableOutputFunction open;
    bool replaces;
  };
  const Opener openers[] = {
      {"legacy table", &OpenFileTableOutput, false},
      {"new file", &OpenNewFileTableOutput, false},
      {"replacing", &OpenReplacingFileTableOutput, true},
  };
  for (const Opener& opener : openers) {
    SCOPED_TRACE(opener.name);
    ScratchDir dir;
    const std::string path = dir.file("out.csv");
    int error = 0;

    std::unique_ptr<TableOutput> output = opener.open(path.c_str(), &error);
    ASSERT_NE(output, nullptr) << error;
    ASSERT_EQ(output->Write("first,", 6), 0);
    ASSERT_EQ(output->Write("second\n", 7), 0);
    EXPECT_FALSE(FileExists(path));
    ASSERT_EQ(output->Finish(), 0);
    EXPECT_EQ(ReadWholeFile(path), "first,second\n");
    EXPECT_EQ(FileCount(dir), 1u);

    std::filesystem::remove(path);
    output = opener.open(path.c_str(), &error);
    ASSERT_NE(output, nullptr) << error;
    ASSERT_EQ(output->Write("partial", 7), 0);
    output->Discard();
    EXPECT_EQ(FileCount(dir), 0u);

    // Another program takes the name while the table is written: it keeps
    // its file unless the output was asked to replace.
    output = opener.open(path.c_str(), &error);
    ASSERT_NE(output, nullptr) << error;
    ASSERT_EQ(output->Write("ours\n", 5), 0);
    WriteWholeFile(path, "theirs\n");
    const int finished = output->Finish();
    EXPECT_EQ(finished, opener.replaces ? 0 : EEXIST);
    if (finished != 0) output->Discard();
    EXPECT_EQ(ReadWholeFile(path), opener.replaces ? "ours\n" : "theirs\n");
    EXPECT_EQ(FileCount(dir), 1u);
  }
}

}  // namespace
}  // namespace korvane
