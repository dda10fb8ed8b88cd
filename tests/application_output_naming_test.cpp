// Where each input's table goes, for POSIX and Windows paths alike (both
// styles are tested on every system).
#include <gtest/gtest.h>

#include <string>

#include "application/output_format.h"
#include "application/output_naming.h"

namespace korvane::application {
namespace {

constexpr PathStyle kPosix = PathStyle::kPosix;
constexpr PathStyle kWindows = PathStyle::kWindows;

struct NamingCase {
  PathStyle style;
  std::string input;
  std::string outputFile;
  std::string outputFolder;
  std::string expected;
};

TEST(OutputNaming, EachInputGetsTheExpectedOutput) {
  const NamingCase cases[] = {
      // Next to the input, the last extension replaced.
      {kPosix, "cap1.wfm", "", "", "cap1.csv"},
      {kPosix, "dir/cap1.wfm", "", "", "dir/cap1.csv"},
      {kPosix, "/abs/dir/cap1.WFM", "", "", "/abs/dir/cap1.csv"},
      {kPosix, "cap1", "", "", "cap1.csv"},
      {kPosix, "cap1.csv", "", "", "cap1.csv"},
      {kPosix, "run.2024.01.wfm", "", "", "run.2024.01.csv"},
      {kPosix, "cap1.", "", "", "cap1.csv"},
      // A leading dot starts no extension; a dot in a folder's name neither.
      {kPosix, ".hidden", "", "", ".hidden.csv"},
      {kPosix, "dir/.hidden", "", "", "dir/.hidden.csv"},
      {kPosix, "..wfm", "", "", "..csv"},
      {kPosix, "v1.2/cap1", "", "", "v1.2/cap1.csv"},
      {kPosix, "./cap1", "", "", "./cap1.csv"},
      // A backslash is part of a POSIX name, not a separator.
      {kPosix, "v1.2\\cap1", "", "", "v1.csv"},
      {kWindows, "v1.2\\cap1", "", "", "v1.2\\cap1.csv"},
      {kWindows, "C:\\data\\cap1.wfm", "", "", "C:\\data\\cap1.csv"},
      {kWindows, "C:cap1.wfm", "", "", "C:cap1.csv"},
      {kWindows, "D:.hidden", "", "", "D:.hidden.csv"},
      {kWindows, "a.b/c", "", "", "a.b/c.csv"},
      // -o takes every table, whatever the input and folder.
      {kPosix, "dir/cap1.wfm", "all.csv", "", "all.csv"},
      {kWindows, "C:\\cap1.wfm", "D:\\all", "", "D:\\all"},
      // -d: the input's name, inside the folder.
      {kPosix, "dir/cap1.wfm", "", "out", "out/cap1.csv"},
      {kPosix, "dir/cap1.wfm", "", "out/", "out/cap1.csv"},
      {kPosix, "cap1.wfm", "", "/", "/cap1.csv"},
      {kPosix, "dir.d/cap1", "", "out", "out/cap1.csv"},
      {kPosix, "dir/.hidden", "", "out.d", "out.d/.hidden.csv"},
      {kWindows, "C:\\data\\cap1.wfm", "", "out", "out/cap1.csv"},
      {kWindows, "C:\\data\\cap1.wfm", "", "out\\", "out\\cap1.csv"},
      {kWindows, "C:\\data\\cap1.wfm", "", "D:", "D:cap1.csv"},
      {kWindows, "cap1.wfm", "", "D:\\", "D:\\cap1.csv"},
  };
  for (const NamingCase& c : cases) {
    SCOPED_TRACE((c.style == kWindows ? "Windows: " : "POSIX: ") + c.input + " -o [" +
                 c.outputFile + "] -d [" + c.outputFolder + "]");
    EXPECT_EQ(OutputPathFor(c.input, c.outputFile, c.outputFolder, c.style), c.expected);
  }
}

TEST(OutputNaming, FileNamePartDropsTheFolders) {
  const struct {
    PathStyle style;
    std::string path;
    std::string name;
  } cases[] = {
      {kPosix, "cap1.wfm", "cap1.wfm"},
      {kPosix, "a/b/cap1.wfm", "cap1.wfm"},
      {kPosix, "a/b/", ""},
      {kPosix, "a\\cap1.wfm", "a\\cap1.wfm"},
      {kWindows, "a\\b/cap1.wfm", "cap1.wfm"},
      {kWindows, "C:cap1.wfm", "cap1.wfm"},
      {kWindows, "\\\\server\\share\\cap1.wfm", "cap1.wfm"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileNamePart(c.path, c.style), c.name) << c.path;
  }
}

TEST(OutputNaming, DerivedNamesTakeTheFormatsExtension) {
  const struct {
    const char* format;
    std::string nextToInput;  // for a/cap1.wfm
    std::string inFolder;     // for a/cap1.wfm -d out
  } cases[] = {
      {"table", "a/cap1.csv", "out/cap1.csv"},  {"csv", "a/cap1.csv", "out/cap1.csv"},
      {"xlsx", "a/cap1.xlsx", "out/cap1.xlsx"}, {"npz", "a/cap1.npz", "out/cap1.npz"},
      {"mat", "a/cap1.mat", "out/cap1.mat"},    {"sr", "a/cap1.sr", "out/cap1.sr"},
      {"wav", "a/cap1.wav", "out/cap1.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string extension = FormatNamed(c.format)->extension;
    EXPECT_EQ(OutputPathFor("a/cap1.wfm", "", "", kPosix, extension), c.nextToInput);
    EXPECT_EQ(OutputPathFor("a/cap1.wfm", "", "out", kPosix, extension), c.inFolder);
    // An -o name is taken as given: no extension is ever appended.
    EXPECT_EQ(OutputPathFor("a/cap1.wfm", "result", "", kPosix, extension), "result");
  }
}

TEST(OutputNaming, TheNativeStyleIsTheDefault) {
#ifdef _WIN32
  EXPECT_EQ(NativePathStyle(), kWindows);
#else
  EXPECT_EQ(NativePathStyle(), kPosix);
#endif
  EXPECT_EQ(OutputPathFor("a\\b.wfm", "", "out"),
            OutputPathFor("a\\b.wfm", "", "out", NativePathStyle()));
}

}  // namespace
}  // namespace korvane::application
