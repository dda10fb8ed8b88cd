// A new file on POSIX systems before it gets its name: unnamed where the file
// system has unnamed files, else (played here by openers that fail as such
// systems do) or for writers that open it by name, a hidden temporary file
// beside the output. Either way the output's name holds nothing or the
// whole file, and only a missing feature, not a real error, falls back.
#ifndef _WIN32
#include "platform/posix/pending_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/write_all.h"
#include "tests/test_support.h"

namespace korvane {
namespace {

using testing::ReadWholeFile;
using testing::ScratchDir;
using testing::WriteWholeFile;

int FileSystemWithoutUnnamedFiles(const char*, int, mode_t) {
  errno = EOPNOTSUPP;
  return -1;
}

int KernelWithoutUnnamedFiles(const char*, int, mode_t) {
  errno = EISDIR;  // an older kernel takes O_TMPFILE for O_DIRECTORY
  return -1;
}

int FolderNotWritable(const char*, int, mode_t) {
  errno = EACCES;
  return -1;
}

std::vector<std::string> Entries(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool HasUnnamedFiles(const ScratchDir& dir) {
  const int fd = OpenUnnamedInFolder(dir.path().c_str(), O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

struct Way {
  const char* name;
  PendingFile::Naming naming;
  OpenUnnamedFunction openUnnamed;
  bool unnamed;
};

const Way kWays[] = {
    {"unnamed", PendingFile::Naming::kUnnamedWhenPossible, &OpenUnnamedInFolder, true},
    {"file system without unnamed files", PendingFile::Naming::kUnnamedWhenPossible,
     &FileSystemWithoutUnnamedFiles, false},
    {"kernel without unnamed files", PendingFile::Naming::kUnnamedWhenPossible,
     &KernelWithoutUnnamedFiles, false},
    {"opened by name", PendingFile::Naming::kTemporaryName, &OpenUnnamedInFolder, false},
};

// Skips the unnamed way where the scratch folder's file system has none.
bool Usable(const Way& way, const ScratchDir& dir) {
  if (way.unnamed && !HasUnnamedFiles(dir)) {
    std::cout << "[ note ] " << dir.path() << " has no unnamed files: " << way.name
              << " not tried\n";
    return false;
  }
  return true;
}

TEST(PendingFile, WhileWrittenOnlyAnUnnamedOrHiddenFileExists) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    ScratchDir dir;
    if (!Usable(way, dir)) continue;
    PendingFile file;
    ASSERT_EQ(file.Open(dir.file("out.csv"), way.naming, way.openUnnamed), 0);
    ASSERT_EQ(WriteAll(file.fd(), "table\n", 6), 0);
    // What a kill here would leave behind:
    if (way.unnamed) {
      EXPECT_EQ(file.temporaryPath(), "");
      EXPECT_EQ(Entries(dir), std::vector<std::string>{});
    } else {
      const std::filesystem::path temporary = file.temporaryPath();
      EXPECT_EQ(temporary.parent_path(), dir.path());
      const std::string name = temporary.filename().string();
      EXPECT_EQ(name.rfind(".out.csv.", 0), 0u) << name;
      EXPECT_EQ(name.substr(name.size() - 5), ".part") << name;
      EXPECT_EQ(Entries(dir), std::vector<std::string>{name});
      EXPECT_EQ(ReadWholeFile(temporary.string()), "table\n");
    }
    ASSERT_EQ(file.Commit(false), 0);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"out.csv"});
    EXPECT_EQ(ReadWholeFile(dir.file("out.csv")), "table\n");
  }
}

TEST(PendingFile, ANameTakenMeanwhileIsKeptUnlessReplacingAndAbandoningLeavesIt) {
  for (const Way& way : kWays) {
    for (const bool replace : {false, true}) {
      SCOPED_TRACE(std::string(way.name) + (replace ? ", replacing" : ", not replacing"));
      ScratchDir dir;
      if (!Usable(way, dir)) continue;
      const std::string path = dir.file("out.csv");
      PendingFile file;
      ASSERT_EQ(file.Open(path, way.naming, way.openUnnamed), 0);
      ASSERT_EQ(WriteAll(file.fd(), "ours\n", 5), 0);
      WriteWholeFile(path, "theirs\n");
      EXPECT_EQ(file.Commit(replace), replace ? 0 : EEXIST);
      EXPECT_EQ(ReadWholeFile(path), replace ? "ours\n" : "theirs\n");
      EXPECT_EQ(Entries(dir), std::vector<std::string>{"out.csv"});

      PendingFile abandoned;
      ASSERT_EQ(abandoned.Open(path, way.naming, way.openUnnamed), 0);
      ASSERT_EQ(WriteAll(abandoned.fd(), "given up\n", 9), 0);
      abandoned.Abandon();
      EXPECT_EQ(ReadWholeFile(path), replace ? "ours\n" : "theirs\n");
      EXPECT_EQ(Entries(dir), std::vector<std::string>{"out.csv"});
    }
  }
}

TEST(PendingFile, AnUnusableFolderIsAFailureNotAFallback) {
  ScratchDir dir;
  PendingFile file;
  EXPECT_EQ(
      file.Open(dir.file("out.csv"), PendingFile::Naming::kUnnamedWhenPossible, &FolderNotWritable),
      EACCES);
  EXPECT_EQ(Entries(dir), std::vector<std::string>{});
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    EXPECT_EQ(file.Open(dir.file("missing/out.csv"), way.naming, way.openUnnamed), ENOENT);
  }
}

}  // namespace
}  // namespace korvane
#endif
