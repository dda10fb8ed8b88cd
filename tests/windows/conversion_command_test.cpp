// The browse and Save commands of the real main dialog, with the system file
// dialogs replaced by scripted answers: the conversion on its worker thread,
// the progress bar, the result box, and the table the worker writes.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "conversion/pipeline/convert.h"
#include "framework/file_dialog.h"
#include "framework/string_a.h"
#include "platform/win32/utf16_text.h"
#include "korvane_dlg.h"
#include "resources/resource.h"
#include "scratch_files.h"
#include "scripted_file_dialogs.h"
#include "startup_session.h"
#include "tools/wave_file_builder.h"

namespace {

// The conversion time is the only text that may differ between two tables of
// one waveform.
std::string WithoutGenTimeValue(std::string table) {
  const std::string label = "GenTime,";
  for (std::size_t at = table.find(label); at != std::string::npos;
       at = table.find(label, at + label.size())) {
    if (at != 0 && table[at - 1] != '\n') continue;
    const std::size_t value = at + label.size();
    table.erase(value, table.find(',', value) - value);
  }
  return table;
}

// The worked example's header with a short ramp: 1000 rows.
std::string SmallWaveform() {
  korvane::WaveFileBuilder wave = korvane::WaveFileBuilder::WorkedExample();
  for (int i = 0; i < 1000; ++i) wave.add16(static_cast<std::int16_t>(i % 200 - 100));
  return wave.str();
}

// The table the conversion core itself writes for the waveform.
std::string CoreTable(const ScratchFolder& scratch, const std::string& waveform) {
  const std::wstring input = scratch.Path(L"core-input.wfm");
  const std::wstring output = scratch.Path(L"core-table.csv");
  WriteBytes(input, waveform);
  EXPECT_TRUE(
      ConvertWaveFile(korvane::Utf8FromWide(input).c_str(), korvane::Utf8FromWide(output).c_str()));
  return ReadBytes(output);
}

// A waveform that arrives through a pipe only when the test sends it, so
// that a conversion can be caught while it runs.
class PipedWaveform {
 public:
  PipedWaveform()
      : name_(L"\\\\.\\pipe\\korvane-dialog-test-" + std::to_wstring(GetCurrentProcessId())),
        pipe_(CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED,
                               PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1 << 16, 1 << 16, 0, nullptr)),
        event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~PipedWaveform() {
    Close();
    CloseHandle(event_);
  }
  PipedWaveform(const PipedWaveform&) = delete;
  PipedWaveform& operator=(const PipedWaveform&) = delete;

  const std::wstring& Name() const { return name_; }

  // Waits until a reader has opened the pipe.
  bool WaitForReader() {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event_;
    if (pipe_ == INVALID_HANDLE_VALUE) return false;
    if (ConnectNamedPipe(pipe_, &overlapped)) return true;
    if (GetLastError() == ERROR_PIPE_CONNECTED) return true;
    return GetLastError() == ERROR_IO_PENDING && Finish(overlapped);
  }

  // Sends the bytes and closes the pipe, which the reader takes as the end
  // of the file.
  bool SendAndClose(const std::string& bytes) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event_;
    bool sent =
        WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &overlapped);
    if (!sent) sent = GetLastError() == ERROR_IO_PENDING && Finish(overlapped);
    Close();
    return sent;
  }

 private:
  bool Finish(OVERLAPPED& overlapped) {
    if (WaitForSingleObject(event_, 20000) != WAIT_OBJECT_0) {
      CancelIo(pipe_);
      return false;
    }
    DWORD transferred = 0;
    return GetOverlappedResult(pipe_, &overlapped, &transferred, FALSE) != FALSE;
  }
  void Close() {
    if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
    pipe_ = INVALID_HANDLE_VALUE;
  }

  std::wstring name_;
  HANDLE pipe_;
  HANDLE event_;
};

// Clicks a button of the dialog. The command is sent, so when this returns
// the handler has returned too.
void Click(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

int BarPosition(HWND dialog) {
  return static_cast<int>(SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_GETPOS, 0, 0));
}

void SetBar(HWND dialog, int low, int high, int position) {
  SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_SETRANGE32, low, high);
  SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_SETPOS, position, 0);
}

std::wstring PathBox(HWND dialog) { return WindowText(GetDlgItem(dialog, IDC_INPUT_PATH)); }

struct ResultBox {
  HWND window = nullptr;
  std::wstring caption;
  std::wstring text;
  int buttons = 0;  // visible ones
  bool okButton = false;
  bool icon = false;
};

BOOL CALLBACK DescribeControl(HWND child, LPARAM parameter) {
  auto* box = reinterpret_cast<ResultBox*>(parameter);
  if (!IsWindowVisible(child)) return TRUE;
  const std::wstring kind = ClassName(child);
  if (_wcsicmp(kind.c_str(), L"Button") == 0) {
    ++box->buttons;
    box->okButton = box->okButton || GetDlgCtrlID(child) == IDOK;
  } else if (_wcsicmp(kind.c_str(), L"Static") == 0) {
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    if ((style & SS_TYPEMASK) == SS_ICON) {
      box->icon = box->icon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
    } else if ((GetDlgCtrlID(child) & 0xFFFF) == 0xFFFF) {
      box->text = WindowText(child);  // a message box shows its text in static 65535
    }
  }
  return TRUE;
}

// Waits for the result box that the worker shows, owned by the dialog.
ResultBox WaitForResultBox(HWND dialog) {
  ResultBox box;
  WaitUntil([&] { return (box.window = FindOwnedDialog(dialog)) != nullptr; });
  if (box.window == nullptr) return box;
  box.caption = WindowText(box.window);
  EnumChildWindows(box.window, DescribeControl, reinterpret_cast<LPARAM>(&box));
  return box;
}

// Clicks the box's OK button and waits for its worker to end. Closing the
// box already enables its owner (the dialog manager's EndDialog does), so
// only the worker's end shows that it has also stopped the timer.
void Dismiss(const ResultBox& box, HWND dialog) {
  HANDLE worker = OpenThread(SYNCHRONIZE, FALSE, GetWindowThreadProcessId(box.window, nullptr));
  ASSERT_NE(worker, nullptr);
  PostMessageW(GetDlgItem(box.window, IDOK), BM_CLICK, 0, 0);
  const bool ended = WaitForSingleObject(worker, 20000) == WAIT_OBJECT_0;
  CloseHandle(worker);
  ASSERT_TRUE(ended) << "the worker did not end after its result was dismissed";
  EXPECT_FALSE(IsWindow(box.window));
  EXPECT_TRUE(IsWindowEnabled(dialog)) << "the dialog stayed disabled";
  // Fails when there is no such timer any more.
  EXPECT_FALSE(KillTimer(dialog, ID_PROGRESS_TIMER)) << "the progress timer still runs";
}

void ExpectAnyFileWithoutDefaults(const FileDialogRequest& request, HWND owner) {
  EXPECT_EQ(request.owner, owner);
  EXPECT_EQ(request.flags, static_cast<DWORD>(OFN_HIDEREADONLY));
  EXPECT_TRUE(request.defaultExtension.empty());
  EXPECT_TRUE(request.fileName.empty());
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].first, L"All Files (*.*)");
  EXPECT_EQ(request.filters[0].second, L"*.*");
}

TEST(SaveCommandTest, DoesNothingWithoutABrowsedPath) {
  StartupSession session;
  HWND dialog = session.MainDialog();
  ASSERT_NE(dialog, nullptr);
  ScriptedFileDialogs dialogs;
  SetBar(dialog, 0, 50, 7);

  // Typed text is not a browsed path.
  SetWindowTextW(GetDlgItem(dialog, IDC_INPUT_PATH), L"C:\\typed\\wave.wfm");
  Click(dialog, IDOK);
  EXPECT_TRUE(dialogs.requests.empty()) << "Save asked for an output without an input";

  // A browse that is cancelled empties the path again.
  dialogs.Answer(std::wstring(L"C:\\data\\wave.wfm"));
  Click(dialog, IDC_BROWSE);
  EXPECT_EQ(PathBox(dialog), L"C:\\data\\wave.wfm");
  dialogs.Answer(std::nullopt);
  Click(dialog, IDC_BROWSE);
  EXPECT_EQ(PathBox(dialog), L"");
  Click(dialog, IDOK);

  EXPECT_EQ(dialogs.requests.size(), 2u) << "only the two open dialogs";
  EXPECT_EQ(BarPosition(dialog), 7) << "Save reset the bar with nothing to convert";
  EXPECT_TRUE(IsWindowEnabled(dialog));
}

TEST(SaveCommandTest, CancelledSaveStartsNothingAndLeavesTheBarAtZero) {
  StartupSession session;
  HWND dialog = session.MainDialog();
  ASSERT_NE(dialog, nullptr);
  ScriptedFileDialogs dialogs;
  SetBar(dialog, 0, 50, 7);

  dialogs.Answer(std::wstring(L"C:\\data\\wave.wfm"));
  Click(dialog, IDC_BROWSE);
  dialogs.Answer(std::nullopt);
  Click(dialog, IDOK);

  ASSERT_EQ(dialogs.requests.size(), 2u);
  EXPECT_TRUE(dialogs.requests[0].open);
  EXPECT_FALSE(dialogs.requests[1].open);
  for (const FileDialogRequest& request : dialogs.requests) {
    SCOPED_TRACE(request.open ? "open dialog" : "save dialog");
    ExpectAnyFileWithoutDefaults(request, dialog);
  }
  PBRANGE range{};
  SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iLow, 0);
  EXPECT_EQ(range.iHigh, 100);
  EXPECT_EQ(BarPosition(dialog), 0);
  // A started conversion disables the dialog until its result is dismissed.
  EXPECT_TRUE(IsWindowEnabled(dialog)) << "a conversion started";
}

TEST(SaveCommandTest, ConvertsOnAWorkerWhileTheDialogIsDisabledAndReportsOk) {
  ScratchFolder scratch;
  const std::string waveform = SmallWaveform();
  StartupSession session;
  HWND dialog = session.MainDialog();
  ASSERT_NE(dialog, nullptr);
  ScriptedFileDialogs dialogs;
  PipedWaveform input;  // after the session: a stuck worker is freed first

  // The path arrives in the ANSI code page; a Chinese name checks that it
  // reaches the file system intact.
  const std::wstring chosen = scratch.Path(GetACP() == 936 ? L"波形表" : L"table");
  dialogs.Answer(input.Name());
  Click(dialog, IDC_BROWSE);
  dialogs.Answer(chosen);
  Click(dialog, IDOK);
  EXPECT_FALSE(IsWindowEnabled(dialog)) << "the dialog takes input while a conversion runs";

  ASSERT_TRUE(input.WaitForReader()) << "no conversion opened the chosen input";
  // The job now waits for its input; the timer shows its progress meanwhile.
  EXPECT_TRUE(WaitUntil([&] { return BarPosition(dialog) == 5; }))
      << "the bar shows " << BarPosition(dialog) << " while the input is read";
  EXPECT_FALSE(IsWindowEnabled(dialog));
  EXPECT_EQ(FindOwnedDialog(dialog), nullptr) << "a result before the input was read";

  ASSERT_TRUE(input.SendAndClose(waveform));
  const ResultBox box = WaitForResultBox(dialog);
  ASSERT_NE(box.window, nullptr) << "no result box owned by the dialog";
  EXPECT_EQ(box.text, L"OK");
  EXPECT_EQ(box.caption, L"Korvane") << "the executable's name";
  EXPECT_EQ(box.buttons, 1);
  EXPECT_TRUE(box.okButton);
  EXPECT_FALSE(box.icon);
  EXPECT_NE(GetWindowThreadProcessId(box.window, nullptr), session.UiThread())
      << "the result box blocks the main thread";
  EXPECT_FALSE(IsWindowEnabled(dialog)) << "the dialog takes input while the result is shown";
  EXPECT_TRUE(WaitUntil([&] { return BarPosition(dialog) == 100; }))
      << "the bar shows " << BarPosition(dialog) << " after the conversion";

  Dismiss(box, dialog);
  EXPECT_EQ(BarPosition(dialog), 100);
  EXPECT_EQ(WithoutGenTimeValue(ReadBytes(chosen + L".csv")),
            WithoutGenTimeValue(CoreTable(scratch, waveform)));
}

struct FailureCase {
  const char* what;
  bool inputExists;
  const wchar_t* output;  // in the scratch folder
  int barAtTheEnd;
};

class SaveFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SaveFailureTest, ReportsErrorWithTheBarWhereTheJobStopped) {
  const FailureCase& failure = GetParam();
  ScratchFolder scratch;
  const std::wstring input = scratch.Path(L"wave.wfm");
  if (failure.inputExists) WriteBytes(input, SmallWaveform());
  const std::wstring output = scratch.Path(failure.output);
  StartupSession session;
  HWND dialog = session.MainDialog();
  ASSERT_NE(dialog, nullptr);
  ScriptedFileDialogs dialogs;

  dialogs.Answer(input);
  Click(dialog, IDC_BROWSE);
  dialogs.Answer(output);
  Click(dialog, IDOK);
  const ResultBox box = WaitForResultBox(dialog);
  ASSERT_NE(box.window, nullptr) << "no result box owned by the dialog";
  EXPECT_EQ(box.text, L"Error");
  EXPECT_EQ(box.caption, L"Korvane");
  EXPECT_FALSE(IsWindowEnabled(dialog));
  EXPECT_TRUE(WaitUntil([&] { return BarPosition(dialog) == failure.barAtTheEnd; }))
      << "the bar shows " << BarPosition(dialog);

  Dismiss(box, dialog);
  EXPECT_FALSE(Exists(output + L".csv"));
}

INSTANTIATE_TEST_SUITE_P(Failures, SaveFailureTest,
                         ::testing::Values(FailureCase{"MissingInput", false, L"table", 5},
                                           FailureCase{"MissingOutputFolder", true,
                                                       L"no-such-folder\\table", 10}),
                         [](const ::testing::TestParamInfo<FailureCase>& failure) {
                           return std::string(failure.param.what);
                         });

TEST(SaveCommandTest, SavingTwiceIntoOneFileAppendsASecondTable) {
  ScratchFolder scratch;
  const std::string waveform = SmallWaveform();
  const std::wstring input = scratch.Path(L"wave.wfm");
  WriteBytes(input, waveform);
  // Its extension already reads "csv": the name stays as chosen.
  const std::wstring output = scratch.Path(L"twice.CSV");
  StartupSession session;
  HWND dialog = session.MainDialog();
  ASSERT_NE(dialog, nullptr);
  ScriptedFileDialogs dialogs;

  dialogs.Answer(input);
  Click(dialog, IDC_BROWSE);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("save " + std::to_string(round));
    dialogs.Answer(output);
    Click(dialog, IDOK);
    const ResultBox box = WaitForResultBox(dialog);
    ASSERT_NE(box.window, nullptr) << "no result box owned by the dialog";
    EXPECT_EQ(box.text, L"OK");
    Dismiss(box, dialog);
  }

  const std::string table = WithoutGenTimeValue(CoreTable(scratch, waveform));
  EXPECT_EQ(WithoutGenTimeValue(ReadBytes(output)), table + table);
  EXPECT_FALSE(Exists(output + L".csv"));
}

}  // namespace
