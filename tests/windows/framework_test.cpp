// The framework layer's multibyte string handling and its file-dialog seam.
// Run under the Chinese (code page 936) locale, where trail bytes of
// double-byte characters can look like ASCII.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "framework/file_dialog.h"
#include "framework/string_a.h"
#include "framework/wnd.h"
#include "korvane_app.h"

namespace {

class CodePage936Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GetACP() != 936) GTEST_SKIP() << "needs the Chinese ANSI code page, have " << GetACP();
  }
};

using MultibyteStringTest = CodePage936Test;

TEST_F(MultibyteStringTest, ReverseFindStepsOverDoubleByteCharacters) {
  struct Case {
    const char* text;
    char ch;
    int expected;
  };
  const Case cases[] = {
      {"report.txt", '.', 6},
      {"report", '.', -1},
      {"C:\\run.1\\report", '.', 6},
      {"\x81\x5c"
       "abc",
       '\\', -1},  // 乗: its trail byte is 0x5C
      {"a\\\x81\x5c", '\\', 1},
      {"\xd5\xc5.csv", '.', 2},  // 张.csv
      {"\x81", '\x81', 0},       // a lone lead byte at the end is a character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CStringA(c.text).ReverseFind(c.ch), c.expected) << c.text;
  }
}

TEST_F(MultibyteStringTest, MakeLowerKeepsTrailBytesThatLookLikeCapitals) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"REPORT.CSV", "report.csv"},
      {"\x81\x41.TXT", "\x81\x41.txt"},  // 丄: trail byte 0x41 is not an 'A'
      {"", ""},
  };
  for (const Case& c : cases) {
    CStringA text(c.text);
    EXPECT_EQ(std::string(text.MakeLower()), c.expected) << c.text;
  }
  EXPECT_EQ(std::string(CStringA("report.Csv").Mid(7)), "Csv");
  EXPECT_EQ(std::string(CStringA("abc").Mid(5)), "");
}

using AnsiPathTest = CodePage936Test;

TEST_F(AnsiPathTest, ConvertsReplacesAndCutsAtACharacterBoundary) {
  EXPECT_EQ(std::string(PathToAnsi(L"C:\\data\\wave.bin")), "C:\\data\\wave.bin");
  EXPECT_EQ(std::string(PathToAnsi(L"C:\\数据\\张.wav")), "C:\\\xca\xfd\xbe\xdd\\\xd5\xc5.wav");
  EXPECT_EQ(std::string(PathToAnsi(L"C:\\\u0e01.wav")), "C:\\?.wav");  // Thai: not in 936

  const std::string limit(MAX_PATH - 1, 'a');
  EXPECT_EQ(std::string(PathToAnsi(std::wstring(300, L'a'))), limit);
  // A double-byte character that would straddle the limit is left out whole.
  const std::wstring straddling = std::wstring(MAX_PATH - 2, L'a') + L"张";
  EXPECT_EQ(std::string(PathToAnsi(straddling)), std::string(MAX_PATH - 2, 'a'));
}

// Stands in for the system dialogs: remembers the request, gives an answer.
class FileDialogDouble : public FileDialogHandler {
 public:
  explicit FileDialogDouble(FileDialogChoice answer) : answer_(std::move(answer)) {
    SetFileDialogHandler(this);
  }
  ~FileDialogDouble() override { SetFileDialogHandler(nullptr); }
  FileDialogChoice Show(const FileDialogRequest& request) override {
    seen = request;
    ++calls;
    return answer_;
  }
  FileDialogRequest seen;
  int calls = 0;

 private:
  FileDialogChoice answer_;
};

TEST(FileDialogTest, ReplacementSeesTheRequestAndItsAnswerComesBackConverted) {
  // The double only compares owners, so made-up handles will do.
  CWnd mainWindow;
  mainWindow.m_hWnd = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x5678));
  theApp.m_pMainWnd = &mainWindow;

  {
    FileDialogDouble chosen(std::wstring(L"C:\\数据\\张.wav"));
    CFileDialog open(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "All Files (*.*)|*.*||");
    EXPECT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(chosen.calls, 1);
    EXPECT_TRUE(chosen.seen.open);
    EXPECT_EQ(chosen.seen.owner, mainWindow.m_hWnd) << "without a parent the main window owns it";
    EXPECT_EQ(chosen.seen.flags, static_cast<DWORD>(OFN_HIDEREADONLY));
    EXPECT_TRUE(chosen.seen.defaultExtension.empty());
    EXPECT_TRUE(chosen.seen.fileName.empty());
    ASSERT_EQ(chosen.seen.filters.size(), 1u);
    EXPECT_EQ(chosen.seen.filters[0].first, L"All Files (*.*)");
    EXPECT_EQ(chosen.seen.filters[0].second, L"*.*");
    EXPECT_EQ(open.GetPathName(), PathToAnsi(L"C:\\数据\\张.wav"));
  }
  {
    FileDialogDouble cancelled{FileDialogChoice()};
    CWnd parent;
    parent.m_hWnd = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234));
    CFileDialog save(FALSE, nullptr, nullptr, OFN_HIDEREADONLY, "All Files (*.*)|*.*||", &parent);
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    EXPECT_FALSE(cancelled.seen.open);
    EXPECT_EQ(cancelled.seen.owner, parent.m_hWnd);
    EXPECT_TRUE(save.GetPathName().IsEmpty());
  }
  theApp.m_pMainWnd = nullptr;
}

}  // namespace
