// korvane-convert's output formats as a user runs them: which format and
// name each command line gives, new files that refuse or replace an existing
// output, and the earlier file kept whole when a conversion fails or is
// interrupted. The values themselves are checked in sample_summary_test.cpp
// and, with pandas, openpyxl and LibreOffice, in tests/formats/.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "tests/cli_process.h"
#include "tests/test_support.h"
#include "tools/wave_file_builder.h"

namespace korvane {
namespace {

using testing::CliRun;
using testing::ReadWholeFile;
using testing::RunCli;
using testing::ScratchDir;
using testing::WriteWholeFile;

const std::string kPrefix = "korvane-convert: ";

std::string WaveWithSamples(int count) {
  WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
  for (int i = 0; i < count; ++i) wave.add16(static_cast<std::int16_t>(i % 2000 - 1000));
  return wave.str();
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(CliFormats, FormatAndNameFollowTheOptionsAndTheOutputName) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;     // the file written
    std::string beginning;  // its first line, or "PK" for a workbook (a zip)
  };
  const Case cases[] = {
      {{"cap1.wfm"}, "cap1.csv", ""},
      {{"cap1.wfm", "-f", "table"}, "cap1.csv", ""},
      {{"cap1.wfm", "-f", "csv"}, "cap1.csv", "time_s,voltage_V"},
      {{"cap1.wfm", "--format=csv", "--rows", "4"},
       "cap1.csv",
       "time_s,voltage_V_min,voltage_V_max,voltage_V_mean"},
      {{"cap1.wfm", "-o", "out.txt", "-fcsv"}, "out.txt", "time_s,voltage_V"},
      {{"cap1.wfm", "-o", "other.csv"}, "other.csv", ""},
      {{"cap1.wfm", "-f", "xlsx"}, "cap1.xlsx", "PK"},
      {{"cap1.wfm", "-o", "Book.XLSX"}, "Book.XLSX", "PK"},
      {{"cap1.wfm", "-o", "Book.xlsx", "-f", "csv"}, "Book.xlsx", "time_s,voltage_V"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += " " + argument;
    SCOPED_TRACE("korvane-convert" + shown);
    ScratchDir dir;
    WriteWholeFile(dir.file("cap1.wfm"), WaveWithSamples(10));
    const CliRun run = RunCli(c.arguments, dir.path().string());
    const bool workbook = c.beginning == "PK";
    if (workbook && !cli::WorkbooksAvailable()) {
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_EQ(FirstLine(run.err),
                kPrefix + "--format xlsx is not in this build (the Windows one): use --format csv");
      EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"cap1.wfm"});
      continue;
    }
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> expected = {c.output, "cap1.wfm"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(dir.path()), expected);
    const std::string written = ReadWholeFile(dir.file(c.output));
    if (c.beginning.empty()) {
      EXPECT_NE(written.find("Record Length"), std::string::npos);  // the legacy table
    } else {
      EXPECT_EQ(written.rfind(c.beginning, 0), 0u);
    }
  }
}

TEST(CliFormats, ExistingOutputIsRefusedUnlessOverwriteIsGiven) {
  ScratchDir dir;
  WriteWholeFile(dir.file("cap1.wfm"), WaveWithSamples(10));
  WriteWholeFile(dir.file("cap1.csv"), "earlier\n");
  const CliRun refused = RunCli({"-f", "csv", "cap1.wfm"}, dir.path().string());
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, kPrefix + "cap1.wfm: cap1.csv exists: give --overwrite to replace it\n");
  EXPECT_EQ(ReadWholeFile(dir.file("cap1.csv")), "earlier\n");

  const CliRun replaced = RunCli({"-f", "csv", "--overwrite", "cap1.wfm"}, dir.path().string());
  EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_EQ(FirstLine(ReadWholeFile(dir.file("cap1.csv"))), "time_s,voltage_V");
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"cap1.csv", "cap1.wfm"}));

  // Nor is the input itself replaced.
  const CliRun overInput =
      RunCli({"-f", "csv", "--overwrite", "cap1.wfm", "-o", "cap1.wfm"}, dir.path().string());
  EXPECT_EQ(overInput.exitCode, 1);
  EXPECT_EQ(overInput.err, kPrefix +
                               "cap1.wfm: cannot write the output over the input itself "
                               "(cap1.wfm)\n");
  EXPECT_EQ(ReadWholeFile(dir.file("cap1.wfm")), WaveWithSamples(10));
}

#ifndef _WIN32
TEST(CliFormats, FailedWriteLeavesNoFileBehind) {
  ScratchDir dir;
  WriteWholeFile(dir.file("cap1.wfm"), WaveWithSamples(20));
  const CliRun full =
      RunCli({"cap1.wfm", "-f", "csv", "--overwrite", "-o", "/dev/full"}, dir.path().string());
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.err, kPrefix +
                          "cap1.wfm: cannot write /dev/full: No space left on device "
                          "(/dev/full was left as it was)\n");
  // A folder that cannot take the temporary file.
  std::filesystem::create_directories(dir.path() / "locked");
  std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_exec);
  const CliRun locked = RunCli({"cap1.wfm", "-f", "csv", "-d", "locked"}, dir.path().string());
  std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::owner_all);
  if (::geteuid() != 0) {  // root writes anywhere
    EXPECT_EQ(locked.exitCode, 1);
    EXPECT_EQ(locked.err, kPrefix + "cap1.wfm: cannot open locked/cap1.csv: Permission denied\n");
  }
  EXPECT_EQ(FilesIn(dir.path() / "locked").size(), locked.exitCode == 0 ? 1u : 0u);
}

TEST(CliFormats, InterruptKeepsTheEarlierFileAndRemovesTheTemporaryOne) {
  // The largest 16-bit input takes seconds to write; Ctrl-C once the new
  // file has grown (on Linux an unnamed file, seen only among the
  // converter's open files).
  ScratchDir dir;
  WriteWholeFile(dir.file("long.wfm"), WaveFileBuilder::WorkedExample().str());
  std::filesystem::resize_file(dir.file("long.wfm"), 200 + 268435456);
  WriteWholeFile(dir.file("long.csv"), "earlier\n");
  const int err = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string program = KORVANE_CLI_PATH;
  const std::vector<std::string> arguments = {"-f", "csv", "--overwrite", dir.file("long.wfm")};
  const std::vector<char*> argv = testing::ArgumentVector(program, arguments);
  const pid_t child = ::fork();
  if (child == 0) testing::ExecCli(argv, "", err, err);
  ::close(err);
  ASSERT_GT(child, 0);
  const std::filesystem::path openFiles = "/proc/" + std::to_string(child) + "/fd";
  const auto newFileSize = [&]() -> std::uintmax_t {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(openFiles, ignored)) {
      const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
      if (target.rfind(dir.path().string() + "/", 0) == 0 &&
          target.find("long.wfm") == std::string::npos && target != dir.file("err")) {
        const std::uintmax_t size = std::filesystem::file_size(entry.path(), ignored);
        return size == static_cast<std::uintmax_t>(-1) ? 0 : size;
      }
    }
    return 0;
  };
  for (int wait = 0; wait < 2000 && newFileSize() < 1000000; ++wait) ::usleep(5000);
  if (newFileSize() == 0) {
    ::kill(child, SIGKILL);
    testing::ExitCodeOf(child);
    FAIL() << "the converter's new file was not seen";
  }
  ::kill(child, SIGINT);
  EXPECT_EQ(testing::ExitCodeOf(child), 130);
  // A table of gigabytes is not read back should the interrupt come late.
  ASSERT_EQ(std::filesystem::file_size(dir.file("long.csv")), 8u);
  EXPECT_EQ(ReadWholeFile(dir.file("long.csv")), "earlier\n");
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"err", "long.csv", "long.wfm"}));
  EXPECT_EQ(ReadWholeFile(dir.file("err")), kPrefix + dir.file("long.wfm") + ": interrupted (" +
                                                dir.file("long.csv") + " was left as it was)\n");
}
#endif

}  // namespace
}  // namespace korvane
