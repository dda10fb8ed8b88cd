// File names on Windows: the extended-length form every name is given to the
// wide API in, and the file operations with names outside any ANSI code page
// in a folder deeper than 260 characters.
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/file_checks.h"
#include "cli/wildcard_arguments.h"
#include "conversion/input/open_file.h"
#include "conversion/job/table_output.h"
#include "platform/win32/extended_length_path.h"
#include "platform/win32/utf16_text.h"
#include "tests/test_support.h"

namespace korvane {
namespace {

TEST(ExtendedLengthPath, MakesEveryKindOfNameAbsoluteInTheExtendedForm) {
  const std::wstring folder = L"C:\\work\\run";
  // Used only as text; no file gets this name. Two of them joined by a separator make 601
  // characters, well past 260, and must come out uncut.
  const std::wstring longName(300, L'x');
  const struct {
    const wchar_t* what;
    std::wstring path;
    // Supplies what the path leaves out: with C:\work\run, "\top\cap1.wfm" takes only the drive,
    // while "cap1.wfm" takes the whole folder. It may itself be a share, a drive's root or already
    // extended.
    std::wstring currentFolder;
    // Equals path where nothing absolute can be made: an empty name, a server without a share, or
    // a relative name with no current folder.
    std::wstring extended;
  } cases[] = {
      {L"a relative name", L"cap1.wfm", folder, L"\\\\?\\C:\\work\\run\\cap1.wfm"},
      {L"forward slashes", L"data/sub/cap1.wfm", folder,
       L"\\\\?\\C:\\work\\run\\data\\sub\\cap1.wfm"},
      {L"dots and doubled separators", L".\\a\\.\\b\\\\c\\", folder,
       L"\\\\?\\C:\\work\\run\\a\\b\\c"},
      {L"up one folder", L"..\\cap1.wfm", folder, L"\\\\?\\C:\\work\\cap1.wfm"},
      {L"never above the drive", L"..\\..\\..\\..\\cap1.wfm", folder, L"\\\\?\\C:\\cap1.wfm"},
      {L"the current folder itself", L".", folder, L"\\\\?\\C:\\work\\run"},
      {L"the current drive's root", L"\\top\\cap1.wfm", folder, L"\\\\?\\C:\\top\\cap1.wfm"},
      {L"a drive path", L"D:\\m\\cap1.wfm", folder, L"\\\\?\\D:\\m\\cap1.wfm"},
      {L"a drive path with slashes and ..", L"d:/m/../cap1.wfm", folder, L"\\\\?\\d:\\cap1.wfm"},
      {L"a drive's root", L"C:\\", folder, L"\\\\?\\C:\\"},
      {L"relative on the current drive", L"c:rel.wfm", folder, L"\\\\?\\C:\\work\\run\\rel.wfm"},
      {L"relative on another drive", L"D:rel.wfm", folder, L"\\\\?\\D:\\rel.wfm"},
      {L"a share", L"\\\\server\\share\\dir\\cap1.wfm", folder,
       L"\\\\?\\UNC\\server\\share\\dir\\cap1.wfm"},
      {L"a share with slashes", L"//server/share/cap1.wfm", folder,
       L"\\\\?\\UNC\\server\\share\\cap1.wfm"},
      {L"never above the share", L"\\\\server\\share\\a\\..\\..\\cap1.wfm", folder,
       L"\\\\?\\UNC\\server\\share\\cap1.wfm"},
      {L"relative in a folder of a share", L"..\\cap1.wfm", L"\\\\server\\share\\a\\b",
       L"\\\\?\\UNC\\server\\share\\a\\cap1.wfm"},
      {L"the share's root", L"\\cap1.wfm", L"\\\\server\\share\\a",
       L"\\\\?\\UNC\\server\\share\\cap1.wfm"},
      {L"a current folder in the extended form", L"cap1.wfm", L"\\\\?\\C:\\work",
       L"\\\\?\\C:\\work\\cap1.wfm"},
      {L"a current folder at a drive's root", L"cap1.wfm", L"C:\\", L"\\\\?\\C:\\cap1.wfm"},
      {L"already extended: as it is", L"\\\\?\\C:\\kept\\..\\as\\is.", folder,
       L"\\\\?\\C:\\kept\\..\\as\\is."},
      {L"already extended share", L"\\\\?\\UNC\\s\\sh\\x", folder, L"\\\\?\\UNC\\s\\sh\\x"},
      {L"a pipe", L"\\\\.\\pipe\\korvane", folder, L"\\\\.\\pipe\\korvane"},
      {L"a pipe with slashes", L"//./pipe/korvane", folder, L"\\\\.\\pipe\\korvane"},
      {L"the null device", L"NUL", folder, L"\\\\.\\NUL"},
      {L"a device in any folder", L"C:\\x\\con", folder, L"\\\\.\\con"},
      {L"a device with a colon", L"COM1:", folder, L"\\\\.\\COM1"},
      {L"a device with trailing blanks", L"nul . ", folder, L"\\\\.\\nul"},
      {L"a device-like name with an extension is a file", L"nul.csv", folder,
       L"\\\\?\\C:\\work\\run\\nul.csv"},
      {L"a longer name is a file", L"NULL", folder, L"\\\\?\\C:\\work\\run\\NULL"},
      {L"a device name on a share is a file", L"\\\\server\\share\\NUL", folder,
       L"\\\\?\\UNC\\server\\share\\NUL"},
      {L"the last name's trailing dots and blanks", L"report. .", folder,
       L"\\\\?\\C:\\work\\run\\report"},
      {L"a folder's single trailing dot", L"a.\\b", folder, L"\\\\?\\C:\\work\\run\\a\\b"},
      {L"three dots are a name", L"...\\x", folder, L"\\\\?\\C:\\work\\run\\...\\x"},
      {L"names outside every code page",
       L"Messungen \u6d4b\u91cf \u0418\u0437\u043c\u0435\u0440\u0435\u043d\u0438\u044f\\"
       L"\u0417\u043e\u043d\u0434 \u1e9e \U0001F39B.wfm",
       folder,
       L"\\\\?\\C:\\work\\run\\Messungen \u6d4b\u91cf "
       L"\u0418\u0437\u043c\u0435\u0440\u0435\u043d\u0438\u044f\\"
       L"\u0417\u043e\u043d\u0434 \u1e9e \U0001F39B.wfm"},
      {L"past 260 characters", longName + L"\\" + longName, folder,
       L"\\\\?\\C:\\work\\run\\" + longName + L"\\" + longName},
      {L"empty", L"", folder, L""},
      {L"a server without a share", L"\\\\server", folder, L"\\\\server"},
      {L"no current folder to resolve against", L"cap1.wfm", L"", L"cap1.wfm"},
  };
  // The label names the failing row, and EXPECT lets the remaining rows run.
  for (const auto& c : cases) {
    EXPECT_EQ(ExtendedLengthPath(c.path, c.currentFolder), c.extended) << Utf8FromWide(c.what);
  }
}

TEST(ExtendedLengthPath, ResolvesAgainstTheProcessCurrentFolder) {
  // 32768 units hold the longest path the wide API handles, so the call below needs no second try
  // with a larger buffer.
  std::wstring current(32768, L'\0');
  // On success the call returns the length without the terminating null, so the resize cuts the
  // string to the path itself. Left at full size, the trailing nulls would count as part of the
  // folder's name.
  current.resize(GetCurrentDirectoryW(static_cast<DWORD>(current.size()), &current[0]));
  EXPECT_EQ(ExtendedLengthPathOf("cap1.wfm"), ExtendedLengthPath(L"cap1.wfm", current));
  // UTF-8 in: the characters, not the bytes, reach the wide name.
  EXPECT_EQ(ExtendedLengthPathOf("C:\\\xE6\xB3\xA2\xE5\xBD\xA2 \xF0\x9F\x8E\x9B.wfm"),
            L"\\\\?\\C:\\\u6ce2\u5f62 \U0001F39B.wfm");
}

// A folder named in Chinese and Cyrillic, nested past 260 characters, that
// is removed again through the same long names.
class LongUnicodeFolder {
 public:
  LongUnicodeFolder() : path_(scratch_.path().string()) {
    // One level is 62 characters but 75 bytes in UTF-8. The 40 letters of padding reach the length
    // in few levels while each name stays below the 255 characters a single component may have.
    const std::string level =
        "Messungen \xE6\xB5\x8B\xE9\x87\x8F "
        "\xD0\x98\xD0\xB7\xD0\xBC\xD0\xB5\xD1\x80\xD0\xB5\xD0\xBD\xD0\xB8"
        "\xD1\x8F " +
        std::string(40, 'm');
    // The length is measured in UTF-8 bytes, and each level adds 76 with its separator. A scratch
    // path of 60 bytes grows to 136, 212, 288 and then 364, so it gets four levels.
    while (Utf8FromWide(WideFromUtf8(path_)).size() < 300) {
      path_ += "\\" + level;
      folders_.push_back(ExtendedLengthPathOf(path_));
      // CreateDirectoryW makes one level only, so every parent has to exist before its child. The
      // result is not checked here; the test asserts that the finished folder exists.
      CreateDirectoryW(folders_.back().c_str(), nullptr);
    }
  }
  // RemoveDirectoryW takes only empty folders, so the files go first and then the folders from the
  // deepest up. This body runs before scratch_ is destroyed, while the parent folder is still
  // there. A registered file that was never created just fails to delete.
  ~LongUnicodeFolder() {
    for (const std::wstring& file : files_) DeleteFileW(file.c_str());
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
      RemoveDirectoryW(folder->c_str());
    }
  }
  // A file name in the folder, to be removed with it.
  std::string File(const std::string& name) {
    const std::string path = path_ + "\\" + name;
    // Registered before the file exists, so it is also removed when an ASSERT ends the test early.
    // Nothing is created here.
    files_.push_back(ExtendedLengthPathOf(path));
    return path;
  }
  const std::string& path() const { return path_; }

 private:
  // Must stay declared before path_, whose initialiser reads it: members are initialised in
  // declaration order.
  testing::ScratchDir scratch_;
  std::string path_;
  std::vector<std::wstring> folders_;
  std::vector<std::wstring> files_;
};

// A failed open comes back as text, so the caller's comparison fails with the error number in its
// message. Binary mode keeps line ends as they were written.
std::string ReadThrough(const std::string& path) {
  int error = 0;
  std::FILE* file = OpenFile(path.c_str(), "rb", &error);
  if (file == nullptr) return "cannot open: " + std::to_string(error);
  std::string bytes;
  char buffer[256];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    bytes.append(buffer, got);
  }
  std::fclose(file);
  return bytes;
}

TEST(WindowsFileNames, CreateAppendReadAndListNamesOutsideTheCodePagePast260Characters) {
  LongUnicodeFolder folder;
  ASSERT_GT(folder.path().size(), 300u);
  ASSERT_TRUE(cli::IsFolder(folder.path()));
  EXPECT_EQ(cli::CheckFolder(folder.path()), 0);

  const std::string chinese = folder.File("\xE6\xB3\xA2\xE5\xBD\xA2 \xE4\xB8\x80.csv");
  const std::string emoji =
      folder.File("\xD0\x97\xD0\xBE\xD0\xBD\xD0\xB4 \xE1\xBA\x9E \xF0\x9F\x8E\x9B.csv");
  const std::string accented = folder.File("caf\xC3\xA9 na\xC3\xAFve.wfm");
  int error = 0;
  // A new file gets its name when complete; appending keeps what it held.
  std::unique_ptr<TableOutput> created = OpenNewFileTableOutput(chinese.c_str(), &error);
  ASSERT_TRUE(created) << error;
  ASSERT_EQ(created->Write("first\n", 6), 0);
  ASSERT_EQ(created->Finish(), 0);
  std::unique_ptr<TableOutput> appended = OpenFileTableOutput(chinese.c_str(), &error);
  ASSERT_TRUE(appended) << error;
  ASSERT_EQ(appended->Write("second\n", 7), 0);
  ASSERT_EQ(appended->Finish(), 0);
  EXPECT_EQ(ReadThrough(chinese), "first\nsecond\n");

  // Replacing renames the complete file over the old one; a failed
  // conversion leaves the earlier bytes.
  for (const std::string& path : {emoji, accented}) {
    // Neither file exists yet, so this first pass also covers replacing with nothing to replace.
    std::unique_ptr<TableOutput> first = OpenReplacingFileTableOutput(path.c_str(), &error);
    ASSERT_TRUE(first) << error;
    ASSERT_EQ(first->Write("old", 3), 0);
    ASSERT_EQ(first->Finish(), 0);
    std::unique_ptr<TableOutput> failed = OpenReplacingFileTableOutput(path.c_str(), &error);
    ASSERT_TRUE(failed) << error;
    ASSERT_EQ(failed->Write("new", 3), 0);
    failed->Discard();
    EXPECT_EQ(ReadThrough(path), "old");
  }
  const std::string lastFolder = folder.path().substr(folder.path().rfind('\\') + 1);
  const std::string emojiName = emoji.substr(emoji.rfind('\\') + 1);
  // The second spelling goes through "." and "..", back into the last folder, and mixes
  // separators, so comparing the strings would not find them equal.
  EXPECT_TRUE(
      cli::SameExistingFile(emoji, folder.path() + "\\.\\..\\" + lastFolder + "/" + emojiName));
  EXPECT_FALSE(cli::SameExistingFile(emoji, chinese));

  // Wildcards list the names sorted, each in the folder as it was written;
  // a pattern that matches nothing stays as it is.
  const std::vector<std::string> expanded = cli::ExpandWildcards(
      {"-o", folder.path() + "\\*.csv", folder.path() + "/*.wfm", folder.path() + "\\*.none"});
  const std::string accentedName = accented.substr(accented.rfind('\\') + 1);
  EXPECT_EQ(expanded,
            (std::vector<std::string>{"-o", emoji, chinese, folder.path() + "/" + accentedName,
                                      folder.path() + "\\*.none"}));
}

TEST(WindowsFileNames, WildcardsMatchAsAShellWould) {
  testing::ScratchDir dir;
  const std::string emoji = "\xF0\x9F\x8E\x9B.wfm";
  // The emoji is passed as c_str() because a braced list in a range-for needs elements of one
  // type.
  for (const std::string name :
       {"a.wfm", "B.WFM", "ab.wfm", "cap.wfmx", ".hidden.wfm", "noext", "x.y.wfm", emoji.c_str()}) {
    int error = 0;
    std::FILE* file =
        OpenFile((Utf8FromWide(dir.path().wstring()) + "\\" + name).c_str(), "wb", &error);
    ASSERT_NE(file, nullptr) << name << ": " << error;
    std::fclose(file);
  }
  const std::string folder = Utf8FromWide(dir.path().wstring()) + "\\";
  // Matching and sorting ignore case, so "A*" finds a.wfm and B.WFM sorts after ab.wfm. "?" takes
  // the emoji as one character although it is four bytes, "*.wfm" must not take cap.wfmx, "*.*"
  // needs a dot, and a name with a leading dot appears only when the pattern starts with one.
  const struct {
    std::string pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"*.wfm", {"a.wfm", "ab.wfm", "B.WFM", "x.y.wfm", emoji}},
      {"?.wfm", {"a.wfm", "B.WFM", emoji}},
      {"*.*", {"a.wfm", "ab.wfm", "B.WFM", "cap.wfmx", "x.y.wfm", emoji}},
      {"*", {"a.wfm", "ab.wfm", "B.WFM", "cap.wfmx", "noext", "x.y.wfm", emoji}},
      {".*", {".hidden.wfm"}},
      {"A*", {"a.wfm", "ab.wfm"}},
      {"*.none", {"*.none"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> expected;
    for (const std::string& name : c.names) expected.push_back(folder + name);
    EXPECT_EQ(cli::ExpandWildcards({folder + c.pattern}), expected) << c.pattern;
  }
}

}  // namespace
}  // namespace korvane
#endif
