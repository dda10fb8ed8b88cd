// The converter window's pieces in-process: the inputs a drop or the
// command line gives, the texts of each language, the remembered choices,
// and the real window with its file dialogs replaced by scripted answers.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "convert_window.h"
#include "framework/file_dialog.h"
#include "framework/list_ctrl.h"
#include "framework/resource_text.h"
#include "framework/win_app.h"
#include "input_files.h"
#include "resources/resource.h"
#include "scratch_files.h"
#include "scripted_file_dialogs.h"
#include "tools/wave_file_builder.h"
#include "window_settings.h"

namespace {

using korvane::converter_window::CConvertWindow;
using korvane::converter_window::ExpandInputs;
using korvane::converter_window::Filled;
using korvane::converter_window::LoadWindowSettings;
using korvane::converter_window::SaveWindowSettings;
using korvane::converter_window::WindowSettings;

constexpr LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr LANGID kChinese = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);

// A sawtooth of exactly 1000 samples: i = 0 gives -100, i = 199 gives 99 and i = 200 starts again
// at -100. The row and sample counts expected below rest on that length.
std::string SmallWaveform() {
  korvane::WaveFileBuilder wave = korvane::WaveFileBuilder::WorkedExample();
  for (int i = 0; i < 1000; ++i) wave.add16(static_cast<std::int16_t>(i % 200 - 100));
  return wave.str();
}

TEST(ConverterInputs, FoldersBecomeTheirWaveformFilesInNameOrder) {
  ScratchFolder scratch;
  const std::wstring folder = scratch.Path(L"测量 Измерения");
  std::filesystem::create_directories(folder + L"\\sub");
  std::filesystem::create_directories(scratch.Path(L"empty"));
  for (const wchar_t* name :
       {L"b.wfm", L"A.WFM", L"notes.txt", L"波形.wfm", L"sub\\inner.wfm", L"c.wfm.bak"}) {
    // One byte is enough, because the cases expect files to be picked by name and not by content.
    WriteBytes(folder + L"\\" + name, "x");
  }
  // Deeper than 260 characters: listed through the extended form.
  std::wstring deep = scratch.Path(std::wstring(120, L'd')) + L"\\" + std::wstring(120, L'e');
  // Each folder name has 120 characters, within what a single name may have, so only the path as a
  // whole is too long. The prefix is used just to create it: the case below passes the path
  // without the prefix and expects it back the same way.
  std::filesystem::create_directories(L"\\\\?\\" + deep);
  WriteBytes(L"\\\\?\\" + deep + L"\\long.wfm", "x");

  struct Case {
    const char* what;
    std::vector<std::wstring> names;
    std::vector<std::wstring> inputs;
  };
  const Case cases[] = {
      {"a folder: its *.wfm in any case, in name order, not its subfolders",
       {folder},
       {folder + L"\\A.WFM", folder + L"\\b.wfm", folder + L"\\波形.wfm"}},
      {"a file, and a name that does not exist, as they are",
       {folder + L"\\notes.txt", scratch.Path(L"missing.wfm")},
       {folder + L"\\notes.txt", scratch.Path(L"missing.wfm")}},
      {"a folder with no waveform files adds nothing", {scratch.Path(L"empty")}, {}},
      {"a folder past 260 characters", {deep}, {deep + L"\\long.wfm"}},
      {"a folder named with a trailing separator",
       {folder + L"\\sub\\"},
       {folder + L"\\sub\\inner.wfm"}},
  };
  for (const Case& c : cases) {
    // Comparing whole vectors checks the order as well as the names.
    EXPECT_EQ(ExpandInputs(c.names), c.inputs) << c.what;
  }
}

TEST(ConverterInputs, RelativeNamesAreMadeAbsolute) {
  wchar_t current[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, current);
  std::wstring expected = current;
  // The current directory ends in a separator only at the root of a drive, as in C:\, so one is
  // added in the other cases.
  if (expected.back() != L'\\') expected += L'\\';
  EXPECT_EQ(ExpandInputs({L"cap1.wfm"}), std::vector<std::wstring>{expected + L"cap1.wfm"});
}

TEST(ConverterTexts, EachLanguageHasItsOwnTextsAndOthersGetEnglish) {
  struct Case {
    UINT id;
    LANGID language;
    const wchar_t* text;
  };
  // Ids at different places in their blocks of sixteen.
  const Case cases[] = {
      {IDS_CONVERT, kEnglish, L"&Convert"},
      {IDS_CONVERT, kChinese, L"转换(&C)"},
      {IDS_CAPTION, kChinese, L"Korvane Convert"},
      {IDS_STATE_WAITING, kChinese, L"等待中"},
      {IDS_PURPOSE_WAV, kEnglish, L"audio, for audio editors and players"},
      {IDS_CONVERT, MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), L"&Convert"},
      {9999, kEnglish, L""},
  };
  for (const Case& c : cases) {
    // German stands for a language without texts of its own, and 9999 for an id that has no text,
    // which gives an empty string.
    EXPECT_EQ(LoadStringIn(c.id, c.language), c.text) << c.id << " in " << c.language;
  }
}

TEST(ConverterTexts, ArgumentsArePutInPlace) {
  // Marker %n takes the argument at index n - 1. A percent sign with no number after it is plain
  // text, which is how the next line gets 42%.
  EXPECT_EQ(Filled(L"%1 of %2", {L"3", L"300"}), L"3 of 300");
  EXPECT_EQ(Filled(L"Converting %1%", {L"42"}), L"Converting 42%");
  // An argument holding a marker is not filled in again; %10 is not %1.
  EXPECT_EQ(Filled(L"%2 %1", {L"%2", L"x"}), L"x %2");
  // Ten arguments are given so that %10 has a value of its own. Read as %1 followed by a zero, it
  // would give "a a0".
  EXPECT_EQ(Filled(L"%1 %10", std::vector<std::wstring>(10, L"a")), L"a a");
}

// A settings key of its own, removed before and after.
class SettingsApp : public CWinApp {
 public:
  // Removing the key here too clears what a run that broke off before its destructor may have
  // left, so the test for defaults starts from nothing.
  SettingsApp() {
    SetRegistryKey(L"Korvane Tests");
    RemoveKey();
  }
  ~SettingsApp() override { RemoveKey(); }
  // The path must name the same key as SetRegistryKey above. The result is ignored, since the key
  // does not exist yet on a first run.
  void RemoveKey() const { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Korvane Tests"); }
};

TEST(ConverterSettings, ChoicesComeBackAsTheyWereSaved) {
  SettingsApp app;
  const WindowSettings defaults = LoadWindowSettings(app);
  EXPECT_EQ(defaults.format, "");
  EXPECT_FALSE(defaults.inFolder);
  EXPECT_EQ(defaults.rows, 0);

  WindowSettings chosen;
  chosen.format = "xlsx";
  chosen.inFolder = true;
  // Longer than MAX_PATH (260), so reading it back through a buffer of that size would cut it, and
  // the name holds characters outside ASCII.
  chosen.folder = L"D:\\Messungen 测量\\" + std::wstring(300, L'x');
  chosen.overwrite = true;
  // Cut to 32 bits, this would come back as 705032704.
  chosen.rows = 5000000000;  // more than a DWORD holds
  chosen.whole = true;
  chosen.windowStart = L"-500";
  chosen.windowStop = L"1.5ms";
  SaveWindowSettings(app, chosen);
  // Loaded into a fresh object and compared field by field, so that a failure names the setting
  // that was lost.
  const WindowSettings loaded = LoadWindowSettings(app);
  EXPECT_EQ(loaded.format, chosen.format);
  EXPECT_EQ(loaded.inFolder, chosen.inFolder);
  EXPECT_EQ(loaded.folder, chosen.folder);
  EXPECT_EQ(loaded.overwrite, chosen.overwrite);
  EXPECT_EQ(loaded.rows, chosen.rows);
  EXPECT_EQ(loaded.whole, chosen.whole);
  EXPECT_EQ(loaded.windowStart, chosen.windowStart);
  EXPECT_EQ(loaded.windowStop, chosen.windowStop);
}

// The real window, modeless, its messages pumped while a test waits.
class WindowFixture : public ::testing::Test {
 protected:
  // Must run before the other helpers, which use window_ and list_. It may be called again within
  // a test: the earlier window is destroyed first and list_ is pointed at the new window's list.
  void Open(std::vector<std::wstring> inputs, LANGID language = kEnglish) {
    // DestroyWindow sends its last messages before it returns, so it is called while the object
    // behind the window still exists. The handle is null if the window has already gone.
    if (window_ && window_->m_hWnd != nullptr) DestroyWindow(window_->m_hWnd);
    window_ = std::make_unique<CConvertWindow>(std::move(inputs), language);
    ASSERT_TRUE(window_->Create());
    list_.m_hWnd = GetDlgItem(window_->m_hWnd, IDC_FILE_LIST);
  }
  // Runs after the test body, when the test's own locals, such as its ScratchFolder, are already
  // destroyed.
  void TearDown() override {
    if (window_ && window_->m_hWnd != nullptr) DestroyWindow(window_->m_hWnd);
    window_.reset();
  }

  // Pumps messages until condition holds; false after a generous limit.
  bool PumpUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // IsDialogMessageW dispatches the messages it accepts, keyboard navigation among them.
        // Only those it refuses are dispatched here, or they would be handled twice.
        if (!IsDialogMessageW(window_->m_hWnd, &message)) {
          TranslateMessage(&message);
          DispatchMessageW(&message);
        }
      }
      if (condition()) return true;
      // Sleeps until a message arrives, which keeps the loop from spinning, but 50 ms at most, so
      // that a condition that changes without a message is still noticed.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return false;
  }
  // The click is sent, not posted, so the button's handler has returned when this does. A
  // conversion may still be running then, which is why tests call Converted() next.
  void Click(int id) { SendMessageW(GetDlgItem(window_->m_hWnd, id), BM_CLICK, 0, 0); }
  // Takes the position in the format box; the tests below use 1 for csv and 3 for npz.
  void ChooseFormat(int index) {
    HWND box = GetDlgItem(window_->m_hWnd, IDC_FORMAT);
    SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL does not notify the parent as a user's choice would, so the notification is
    // sent by hand.
    SendMessageW(window_->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_FORMAT, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(box));
  }
  // Rows and columns count from 0. The tests read the file name in column 0, the state in column 2
  // and the result or reason in column 3.
  std::wstring Cell(int row, int column) const { return list_.GetItemText(row, column); }
  std::wstring ControlText(int id) const {
    // Holds 511 characters and the terminator; a longer text comes back cut.
    wchar_t text[512] = {};
    GetDlgItemTextW(window_->m_hWnd, id, text, 512);
    return text;
  }
  // Until the run has ended and every row shows how it went.
  bool Converted() {
    return PumpUntil([&] {
      if (window_->converting()) return false;
      // With an empty list there is nothing to check, and the end of the run alone decides.
      for (int row = 0; row < list_.GetItemCount(); ++row) {
        const std::wstring state = Cell(row, 2);
        // The running state is matched by its start, because a percentage can follow the word, as
        // in "Converting 42%".
        if (state == L"Waiting" || state.rfind(L"Converting", 0) == 0) return false;
      }
      return true;
    });
  }

  std::unique_ptr<CConvertWindow> window_;
  // Only borrows the handle of the list in window_, which Open sets.
  CListCtrl list_;
};

TEST_F(WindowFixture, ShowsEveryTextInTheChosenLanguage) {
  Open({}, kChinese);
  EXPECT_EQ(ControlText(IDC_CONVERT), L"转换(&C)");
  EXPECT_EQ(ControlText(IDC_ADD_FILES), L"添加文件(&A)...");
  EXPECT_EQ(ControlText(IDC_WINDOW_HINT), L"序号(-500=从末尾起)或时间:1.5ms");
  // Both bounds can be edited from the start, before a file is listed or a format chosen.
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window_->m_hWnd, IDC_WINDOW_START)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window_->m_hWnd, IDC_WINDOW_STOP)));
  EXPECT_EQ(ControlText(IDC_STATUS), L"0 个文件：0 个等待，0 个完成，0 个失败");
}

TEST_F(WindowFixture, AddFilesOffersWaveformsAndAllFilesAndListsTheChosenOnes) {
  ScratchFolder scratch;
  ScriptedFileDialogs choices;
  WriteBytes(scratch.Path(L"a.wfm"), SmallWaveform());
  // Only a.wfm is written to disk. The second name is still listed as waiting, so adding a file
  // does not depend on its being there.
  choices.AnswerMany({scratch.Path(L"a.wfm"), scratch.Path(L"波形 二.wfm")});
  Open({});
  Click(IDC_ADD_FILES);
  ASSERT_EQ(choices.requests.size(), 1u);
  const FileDialogRequest& request = choices.requests.front();
  EXPECT_TRUE(request.open);
  EXPECT_FALSE(request.folders);
  EXPECT_NE(request.flags & OFN_ALLOWMULTISELECT, 0u);
  const std::vector<std::pair<std::wstring, std::wstring>> filters = {
      {L"Waveform files (*.wfm)", L"*.wfm"}, {L"All files (*.*)", L"*.*"}};
  EXPECT_EQ(request.filters, filters);
  ASSERT_EQ(list_.GetItemCount(), 2);
  EXPECT_EQ(Cell(0, 0), L"a.wfm");
  EXPECT_EQ(Cell(1, 0), L"波形 二.wfm");
  EXPECT_EQ(Cell(1, 2), L"Waiting");

  // Cancelled: nothing more.
  Click(IDC_ADD_FILES);
  EXPECT_EQ(list_.GetItemCount(), 2);
}

// The tables count their rows; the other formats store the samples, and
// their rows say so, as korvane-convert's finished line does.
TEST_F(WindowFixture, BinaryFormatsCountSamplesAndTablesRows) {
  ScratchFolder scratch;
  WriteBytes(scratch.Path(L"good.wfm"), SmallWaveform());
  Open({scratch.Path(L"good.wfm")});
  ChooseFormat(3);  // npz
  Click(IDC_CONVERT);
  ASSERT_TRUE(Converted());
  EXPECT_EQ(Cell(0, 2), L"Done");
  // Only the first 24 characters are compared, up to the blank after the comma; the rest of the
  // text is left open.
  EXPECT_EQ(Cell(0, 3).substr(0, 24), L"good.npz: 1000 samples, ");
}

TEST_F(WindowFixture, ConvertsIntoTheChosenFolderAndEachFailureSaysWhy) {
  ScratchFolder scratch;
  ScriptedFileDialogs choices;
  std::filesystem::create_directories(scratch.Path(L"out"));
  WriteBytes(scratch.Path(L"good.wfm"), SmallWaveform());
  // 120 bytes are too few for the 200-byte header, which gives this row its reason below. The good
  // file beside it must still convert.
  WriteBytes(scratch.Path(L"short.wfm"), std::string(120, '\0'));
  choices.AnswerMany({scratch.Path(L"out")});
  Open({scratch.Path(L"good.wfm"), scratch.Path(L"short.wfm")});
  ChooseFormat(1);  // csv
  Click(IDC_CHOOSE_FOLDER);
  ASSERT_EQ(choices.requests.size(), 1u);
  EXPECT_TRUE(choices.requests.front().folders);
  EXPECT_EQ(ControlText(IDC_FOLDER), scratch.Path(L"out"));
  // Choosing a folder also selects the option to write there, with no separate click.
  EXPECT_EQ(IsDlgButtonChecked(window_->m_hWnd, IDC_IN_FOLDER), BST_CHECKED);

  Click(IDC_CONVERT);
  ASSERT_TRUE(Converted());
  EXPECT_EQ(Cell(0, 2), L"Done");
  EXPECT_EQ(Cell(0, 3).substr(0, 21), L"good.csv: 1000 rows, ");
  EXPECT_TRUE(Exists(scratch.Path(L"out\\good.csv")));
  // The table must not appear beside its input as well.
  EXPECT_FALSE(Exists(scratch.Path(L"good.csv")));
  EXPECT_EQ(Cell(1, 2), L"Failed");
  EXPECT_EQ(Cell(1, 3), L"120 bytes, shorter than the 200-byte header");
  EXPECT_EQ(ControlText(IDC_STATUS), L"Files: 2; 0 waiting, 1 done, 1 failed");

  // Again without "Replace existing files": the file is there, and the
  // row says so in the command line's words; the output is kept.
  const std::string before = ReadBytes(scratch.Path(L"out\\good.csv"));
  // Open makes a new window, so the folder has to be chosen again, and that takes an answer of its
  // own.
  choices.AnswerMany({scratch.Path(L"out")});
  Open({scratch.Path(L"good.wfm")});
  ChooseFormat(1);
  Click(IDC_CHOOSE_FOLDER);
  Click(IDC_CONVERT);
  ASSERT_TRUE(Converted());
  EXPECT_EQ(Cell(0, 2), L"Failed");
  EXPECT_NE(Cell(0, 3).find(L"exists: give --overwrite to replace it"), std::wstring::npos)
      << Cell(0, 3);
  EXPECT_EQ(ReadBytes(scratch.Path(L"out\\good.csv")), before);
}

TEST_F(WindowFixture, AnOutputFolderThatIsGoneFailsEveryFileWithItsReason) {
  ScratchFolder scratch;
  ScriptedFileDialogs choices;
  WriteBytes(scratch.Path(L"good.wfm"), SmallWaveform());
  // This folder is never created. Choosing it raises no error; the reason shows in the file's row
  // once the conversion is asked for.
  choices.AnswerMany({scratch.Path(L"gone")});
  Open({scratch.Path(L"good.wfm")});
  Click(IDC_CHOOSE_FOLDER);
  Click(IDC_CONVERT);
  ASSERT_TRUE(Converted());
  EXPECT_EQ(Cell(0, 2), L"Failed");
  EXPECT_EQ(Cell(0, 3), scratch.Path(L"gone") +
                            L": cannot use as the output folder: No such file or directory");
}

TEST_F(WindowFixture, TheWindowOfSamplesIsReadAsTheCommandLineReadsIt) {
  ScratchFolder scratch;
  WriteBytes(scratch.Path(L"good.wfm"), SmallWaveform());  // 1000 samples
  struct Case {
    const wchar_t* start;
    const wchar_t* stop;
    const wchar_t* result;  // the start of the row's result
  };
  // The stop is left out of the window, so 100 to 200 gives 100 rows. Negative bounds count back
  // from the 1000 samples: -300 starts at 700 and leaves 300 rows, and a stop of -990 is sample
  // 10, which leaves 10. A start of 5000 lies past the end, and 200 to 100 holds nothing. A
  // fraction needs a unit, and "2 ms" fails for the blank before its unit.
  const Case cases[] = {
      {L"", L"", L"good.csv: 1000 rows, "},
      {L"100", L"200", L"good.csv: 100 rows, "},
      {L"-300", L"", L"good.csv: 300 rows, "},
      {L"", L"-990", L"good.csv: 10 rows, "},
      {L"0s", L"0.5ms", nullptr},  // read as a time: done, however many rows
      {L"5000", L"", L"the window (--start, --stop) lies outside its "},
      {L"200", L"100", L"the window (--start, --stop) "},
      {L"1.5", L"",
       L"Start needs a sample index (negative counts from the end) or a time with "
       L"its unit (s, ms, us or ns), not '1.5'"},
      {L"", L"2 ms", L"Stop needs a sample index"},
      {L"", L"10x", L"Stop needs a sample index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(L"start '") + c.start + L"' stop '" + c.stop + L"'");
    // Replacing files is not switched on, so a table left by the previous case would make this one
    // fail. Removing a file that is not there is no error.
    std::filesystem::remove(scratch.Path(L"good.csv"));
    Open({scratch.Path(L"good.wfm")});
    ChooseFormat(1);  // csv
    SetDlgItemTextW(window_->m_hWnd, IDC_WINDOW_START, c.start);
    SetDlgItemTextW(window_->m_hWnd, IDC_WINDOW_STOP, c.stop);
    Click(IDC_CONVERT);
    ASSERT_TRUE(Converted());
    // The case without a result checks only that the row starts with the output's name, whatever
    // its row count.
    const std::wstring expected = c.result != nullptr ? c.result : L"good.csv: ";
    // A successful row starts with the output's name and the failure texts do not, so the expected
    // text also tells which state to expect.
    const bool done = expected.rfind(L"good.csv", 0) == 0;
    EXPECT_EQ(Cell(0, 2), done ? L"Done" : L"Failed");
    EXPECT_EQ(Cell(0, 3).substr(0, expected.size()), expected) << Cell(0, 3);
    // A refused window must leave no output file behind.
    EXPECT_EQ(Exists(scratch.Path(L"good.csv")), done);
  }
}

TEST_F(WindowFixture, ABadBoundSaysSoInChinese) {
  ScratchFolder scratch;
  WriteBytes(scratch.Path(L"good.wfm"), SmallWaveform());
  Open({scratch.Path(L"good.wfm")}, kChinese);
  SetDlgItemTextW(window_->m_hWnd, IDC_WINDOW_START, L"abc");
  Click(IDC_CONVERT);
  ASSERT_TRUE(Converted());
  // The whole text is compared, so the bound's name, the units and the quoted input must all
  // appear as the Chinese text has them.
  EXPECT_EQ(Cell(0, 3),
            L"起点需要样本序号(负数从末尾计)或带单位(s、ms、us 或 ns)的时间，而不是“abc”");
}

}  // namespace
