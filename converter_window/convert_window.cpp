/*
 * Runs the converter dialog: a list of files, the choices, and the worker that converts them.
 * rows_ and the list control hold the same files at the same indices, and work items and worker
 * messages name a file by that index. OnInitDialog sets up the worker and the controls before it
 * adds the first inputs. OnConvert turns waiting and cancelled rows into jobs; the worker thread
 * posts messages back, and their handlers update the rows on the window's thread. While a run goes
 * on, rows may be added but not cleared, which keeps its indices valid.
 */
#include "convert_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <iterator>
#include <utility>

#include "framework/dropped_files.h"
#include "framework/file_dialog.h"
#include "framework/resource_text.h"
#include "framework/ui_font.h"
#include "framework/win_app.h"
#include "input_files.h"

namespace korvane::converter_window {

namespace {

// The string with a control's text is the control's id plus this.
constexpr UINT kControlTextOffset = 1000;

// The line that says what each format is for.
struct FormatPurpose {
  const char* format;
  UINT text;
};
// The names are matched against FormatChoice::name in OnFormatChanged; a format without an entry
// here shows an empty purpose line.
constexpr FormatPurpose kPurposes[] = {
    {"table", IDS_PURPOSE_TABLE}, {"csv", IDS_PURPOSE_CSV}, {"xlsx", IDS_PURPOSE_XLSX},
    {"npz", IDS_PURPOSE_NPZ},     {"mat", IDS_PURPOSE_MAT}, {"sr", IDS_PURPOSE_SR},
    {"wav", IDS_PURPOSE_WAV},
};

// The choices, which apply to a run and stay as they are while it goes.
constexpr int kChoiceControls[] = {
    IDC_FORMAT, IDC_BESIDE_INPUT, IDC_IN_FOLDER,   IDC_CHOOSE_FOLDER, IDC_OVERWRITE, IDC_ROWS,
    IDC_WHOLE,  IDC_WINDOW_START, IDC_WINDOW_STOP, IDC_CLEAR,         IDC_CONVERT,
};

// How a control follows the window's size: the list takes the room, the
// controls below it move down with the bottom edge, the buttons at the
// bottom right also move right, the texts on a line of their own widen.
enum Anchor : unsigned {
  kMovesDown = 1u << 0,
  kMovesRight = 1u << 1,
  kWidens = 1u << 2,
  kHeightens = 1u << 3,
};
// top and listBottom are both in the recorded layout's coordinates. A control not named in the
// switch moves down when it starts at or below the list's bottom: with listBottom 200, one at top
// 210 moves and one at top 20 stays.
unsigned AnchorOf(int id, LONG top, LONG listBottom) {
  switch (id) {
    case IDC_FILE_LIST: return kWidens | kHeightens;
    case IDC_DROP_HINT: return kWidens;
    case IDC_FORMAT_PURPOSE:
    case IDC_WINDOW_HINT:
    case IDC_STATUS: return kMovesDown | kWidens;
    case IDC_OPEN_FOLDER:
    case IDC_CONVERT:
    case IDC_CANCEL_RUN: return kMovesDown | kMovesRight;
    default: return top >= listBottom ? static_cast<unsigned>(kMovesDown) : 0u;
  }
}

// Accepts either kind of slash and drops it: "C:\data\a.bin" gives "C:\data". A bare name gives an
// empty string, which OnOpenFolder takes as no folder to open.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring NameOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring TextOf(HWND control) {
  // The extra character is room for the null that GetWindowTextW writes. The reported length may
  // exceed the real one, so the string is then cut to the count actually copied.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(control, &text[0], static_cast<int>(text.size()))));
  return text;
}

// EnumChildWindows also visits the children of children. Only direct children of the dialog are
// recorded, since ArrangeControls positions them in the dialog's client coordinates. Returning
// TRUE for a skipped window keeps the enumeration going.
BOOL CALLBACK RecordChild(HWND child, LPARAM layout) {
  if (GetParent(child) != GetAncestor(child, GA_ROOT)) return TRUE;  // the list's header
  RECT rect;
  GetWindowRect(child, &rect);
  // Passing 2 makes the call convert the rectangle as two corner points, from screen to the
  // parent's client coordinates.
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  reinterpret_cast<std::vector<std::pair<HWND, RECT>>*>(layout)->push_back({child, rect});
  return TRUE;
}

}  // namespace

std::wstring Filled(std::wstring text, const std::vector<std::wstring>& arguments) {
  // The highest number goes first, so that "%1" does not match the start of "%10". With {"3",
  // "8"}, the text "%1 of %2" becomes "%1 of 8" and then "3 of 8".
  for (std::size_t i = arguments.size(); i-- > 0;) {
    const std::wstring marker = L"%" + std::to_wstring(i + 1);
    // The search resumes after the inserted text, so an argument that contains its own marker does
    // not loop for ever.
    for (std::size_t at = text.find(marker); at != std::wstring::npos;
         at = text.find(marker, at + arguments[i].size())) {
      text.replace(at, marker.size(), arguments[i]);
    }
  }
  return text;
}

// The worker's three messages are posted, not called, so their handlers run on the window's thread
// and use rows_ and the list without a lock.
const MessageMapEntry CConvertWindow::messageEntries[] = {
    MapButtonClicked<&CConvertWindow::OnAddFiles>(IDC_ADD_FILES),
    MapButtonClicked<&CConvertWindow::OnClear>(IDC_CLEAR),
    MapCommandNotify<&CConvertWindow::OnFormatChanged>(IDC_FORMAT, CBN_SELCHANGE),
    MapButtonClicked<&CConvertWindow::OnOutputChoiceChanged>(IDC_BESIDE_INPUT),
    MapButtonClicked<&CConvertWindow::OnOutputChoiceChanged>(IDC_IN_FOLDER),
    MapButtonClicked<&CConvertWindow::OnChooseFolder>(IDC_CHOOSE_FOLDER),
    MapButtonClicked<&CConvertWindow::OnOpenFolder>(IDC_OPEN_FOLDER),
    MapButtonClicked<&CConvertWindow::OnConvert>(IDC_CONVERT),
    MapButtonClicked<&CConvertWindow::OnCancelRun>(IDC_CANCEL_RUN),
    MapMessage<&CConvertWindow::OnFileStarted>(kFileStartedMessage),
    MapMessage<&CConvertWindow::OnFileFinished>(kFileFinishedMessage),
    MapMessage<&CConvertWindow::OnRunEnded>(kRunEndedMessage),
    MapMessage<&CConvertWindow::OnTimerMessage>(WM_TIMER),
    MapMessage<&CConvertWindow::OnDropFiles>(WM_DROPFILES),
    MapMessage<&CConvertWindow::OnSize>(WM_SIZE),
    MapMessage<&CConvertWindow::OnGetMinMaxInfo>(WM_GETMINMAXINFO),
    MapMessage<&CConvertWindow::OnDpiChanged>(WM_DPICHANGED),
    MapMessage<&CConvertWindow::OnClose>(WM_CLOSE),
    MapMessage<&CConvertWindow::OnDestroy>(WM_DESTROY),
};
const MessageMap CConvertWindow::messageMap = {&CDialogEx::messageMap, messageEntries,
                                               std::size(messageEntries)};

// The inputs are only kept here, because the list that shows them does not exist until
// OnInitDialog. The icon is a shared resource from LoadIconW and is not destroyed.
CConvertWindow::CConvertWindow(std::vector<std::wstring> inputs, LANGID language)
    : CDialogEx(IDD),
      initialInputs_(std::move(inputs)),
      language_(language),
      formats_(ChoosableFormats()),
      icon_(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP))) {}

CConvertWindow::~CConvertWindow() {
  worker_.reset();  // stops a run still going
  if (font_ != nullptr) DeleteObject(font_);
}

std::wstring CConvertWindow::Text(UINT id) const { return LoadStringIn(id, language_); }

BOOL CConvertWindow::OnInitDialog() {
  CDialogEx::OnInitDialog();
  // The worker keeps the window handle to post to, so it is made only once the dialog has one.
  // ShowRow and OnFileFinished dereference worker_, so it must also exist before inputs are added.
  worker_ = std::make_unique<ConversionWorker>(m_hWnd);
  SetWindowTextW(m_hWnd, Text(IDS_CAPTION).c_str());
  for (HWND child = GetWindow(m_hWnd, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    const std::wstring text = Text(static_cast<UINT>(GetDlgCtrlID(child)) + kControlTextOffset);
    // An empty string leaves the control with the text the dialog template gave it.
    if (!text.empty()) SetWindowTextW(child, text.c_str());
  }
  SetIcon(icon_, TRUE);
  SetIcon(icon_, FALSE);

  list_.m_hWnd = GetDlgItem(IDC_FILE_LIST);
  list_.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
  const UINT headings[] = {IDS_COLUMN_FILE, IDS_COLUMN_FOLDER, IDS_COLUMN_STATE, IDS_COLUMN_RESULT};
  // The order of the headings must match the column constants that ShowRow and AddInputs use. The
  // width of 100 is provisional: ArrangeControls sizes the folder, state and result columns, and
  // AddInputs sizes the file column.
  for (int column = 0; column < static_cast<int>(std::size(headings)); ++column) {
    list_.InsertColumn(column, Text(headings[column]), 100);
  }

  HWND formatBox = GetDlgItem(IDC_FORMAT);
  // Added in the order of formats_, because ShowChoices and ChosenFormat use the position in the
  // box as an index into it. A sorted box would select the wrong format.
  for (const FormatChoice& format : formats_) {
    const std::wstring name(format.name.begin(), format.name.end());
    SendMessageW(formatBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  const CWinApp* app = GetApp();
  ShowChoices(app != nullptr ? LoadWindowSettings(*app) : WindowSettings{});

  ApplyFont(WindowDpi(m_hWnd));
  // Recorded while the dialog still has its initial size. This must come before AddInputs, as
  // ArrangeControls does nothing while layout_ is empty.
  RecordLayout();
  RECT window;
  GetWindowRect(m_hWnd, &window);
  // The size the dialog opens with becomes the smallest one OnGetMinMaxInfo allows.
  minimumWindow_ = {window.right - window.left, window.bottom - window.top};

  DragAcceptFiles(TRUE);
  // Drops from a program at another integrity level (Explorer, when this
  // one runs elevated) are let through; only Windows 7 and later have it.
  using MessageFilter = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
  if (HMODULE user = GetModuleHandleW(L"user32.dll")) {
    if (auto allow = reinterpret_cast<MessageFilter>(
            reinterpret_cast<void (*)()>(GetProcAddress(user, "ChangeWindowMessageFilterEx")))) {
      for (UINT message : {static_cast<UINT>(WM_DROPFILES), static_cast<UINT>(WM_COPYDATA),
                           static_cast<UINT>(0x0049 /* WM_COPYGLOBALDATA */)}) {
        allow(m_hWnd, message, 1 /* MSGFLT_ALLOW */, nullptr);
      }
    }
  }

  AddInputs(initialInputs_);
  initialInputs_.clear();
  ArrangeControls();
  ShowStatus();
  return TRUE;
}

void CConvertWindow::ShowChoices(const WindowSettings& settings) {
  // A saved format name that this build does not offer leaves the first entry, the default,
  // selected.
  int chosen = 0;
  for (std::size_t i = 0; i < formats_.size(); ++i) {
    if (formats_[i].name == settings.format) chosen = static_cast<int>(i);
  }
  SendMessageW(GetDlgItem(IDC_FORMAT), CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
  CheckRadioButton(m_hWnd, IDC_BESIDE_INPUT, IDC_IN_FOLDER,
                   settings.inFolder ? IDC_IN_FOLDER : IDC_BESIDE_INPUT);
  SetDlgItemTextW(m_hWnd, IDC_FOLDER, settings.folder.c_str());
  CheckDlgButton(m_hWnd, IDC_OVERWRITE, settings.overwrite ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextW(m_hWnd, IDC_ROWS, std::to_wstring(settings.rows).c_str());
  CheckDlgButton(m_hWnd, IDC_WHOLE, settings.whole ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextW(m_hWnd, IDC_WINDOW_START, settings.windowStart.c_str());
  SetDlgItemTextW(m_hWnd, IDC_WINDOW_STOP, settings.windowStop.c_str());
  OnFormatChanged();
  ShowChoicesEnabled();
}

WindowSettings CConvertWindow::ChoicesOnScreen() const {
  WindowSettings settings;
  if (const FormatChoice* format = ChosenFormat()) settings.format = format->name;
  settings.inFolder = IsDlgButtonChecked(m_hWnd, IDC_IN_FOLDER) == BST_CHECKED;
  settings.folder = TextOf(GetDlgItem(IDC_FOLDER));
  settings.overwrite = IsDlgButtonChecked(m_hWnd, IDC_OVERWRITE) == BST_CHECKED;
  // Text that does not start with a number reads as 0, which means every row, and a negative
  // number is raised to 0 as well: "2000" gives 2000, while "" and "-5" give 0.
  settings.rows = _wtoi64(TextOf(GetDlgItem(IDC_ROWS)).c_str());
  if (settings.rows < 0) settings.rows = 0;
  settings.whole = IsDlgButtonChecked(m_hWnd, IDC_WHOLE) == BST_CHECKED;
  settings.windowStart = TextOf(GetDlgItem(IDC_WINDOW_START));
  settings.windowStop = TextOf(GetDlgItem(IDC_WINDOW_STOP));
  return settings;
}

const FormatChoice* CConvertWindow::ChosenFormat() const {
  const auto chosen = SendMessageW(GetDlgItem(IDC_FORMAT), CB_GETCURSEL, 0, 0);
  // The box answers -1 when nothing is selected, so callers must be ready for null. The pointer
  // otherwise returned refers into formats_ and is not the caller's to free.
  if (chosen < 0 || static_cast<std::size_t>(chosen) >= formats_.size()) return nullptr;
  return &formats_[static_cast<std::size_t>(chosen)];
}

void CConvertWindow::ShowChoicesEnabled() {
  const bool idle = !converting();
  // This first pass treats the choices alike; the lines after it narrow some of them by format and
  // output folder. They must stay after the loop, which would otherwise enable them again.
  for (int id : kChoiceControls) ::EnableWindow(GetDlgItem(id), idle);
  const FormatChoice* format = ChosenFormat();
  const bool rows = idle && format != nullptr && format->takesRows;
  ::EnableWindow(GetDlgItem(IDC_ROWS), rows);
  ::EnableWindow(GetDlgItem(IDC_ROWS_LABEL), rows);
  ::EnableWindow(GetDlgItem(IDC_OVERWRITE), idle && format != nullptr && !format->appends);
  const bool inFolder = IsDlgButtonChecked(m_hWnd, IDC_IN_FOLDER) == BST_CHECKED;
  ::EnableWindow(GetDlgItem(IDC_FOLDER), inFolder);
  ::EnableWindow(GetDlgItem(IDC_CHOOSE_FOLDER), idle && inFolder);
  ::EnableWindow(GetDlgItem(IDC_CANCEL_RUN), !idle);
}

void CConvertWindow::OnFormatChanged() {
  std::wstring purpose;
  if (const FormatChoice* format = ChosenFormat()) {
    for (const FormatPurpose& entry : kPurposes) {
      if (format->name == entry.format) purpose = Text(entry.text);
    }
  }
  SetDlgItemTextW(m_hWnd, IDC_FORMAT_PURPOSE, purpose.c_str());
  ShowChoicesEnabled();
}

void CConvertWindow::OnOutputChoiceChanged() { ShowChoicesEnabled(); }

void CConvertWindow::OnChooseFolder() {
  FileDialogRequest request;
  request.owner = m_hWnd;
  request.folders = true;
  request.title = Text(IDS_FOLDER_TITLE);
  const FileDialogChoices chosen = ChooseFiles(request);
  // With nothing chosen, the earlier folder and radio button stay as they were. A chosen folder
  // also switches the output to that folder, without a second click.
  if (chosen.empty()) return;
  SetDlgItemTextW(m_hWnd, IDC_FOLDER, chosen.front().c_str());
  CheckRadioButton(m_hWnd, IDC_BESIDE_INPUT, IDC_IN_FOLDER, IDC_IN_FOLDER);
  ShowChoicesEnabled();
}

void CConvertWindow::OnAddFiles() {
  FileDialogRequest request;
  request.owner = m_hWnd;
  request.flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  request.title = Text(IDS_ADD_TITLE);
  request.filters = {{Text(IDS_FILTER_WAVEFORMS), kWaveformPattern},
                     {Text(IDS_FILTER_ALL), L"*.*"}};
  AddInputs(ChooseFiles(request));
}

void CConvertWindow::AddInputs(const std::vector<std::wstring>& names) {
  if (names.empty()) return;
  // Hundreds of rows at once: drawn once, at the end.
  SendMessageW(list_.m_hWnd, WM_SETREDRAW, FALSE, 0);
  for (const std::wstring& input : ExpandInputs(names)) {
    int row = -1;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      // Paths are compared without regard to case, so "C:\A.bin" and "c:\a.bin" share one row.
      // Adding a listed file again does not duplicate it but sets it back to waiting, which lets a
      // finished or failed file be converted once more.
      if (CompareStringOrdinal(rows_[i].input.c_str(), -1, input.c_str(), -1, TRUE) == CSTR_EQUAL) {
        row = static_cast<int>(i);
      }
    }
    // The file being converted keeps its row, since its outcome is still to be entered there.
    if (row >= 0 && rows_[static_cast<std::size_t>(row)].state == FileState::kConverting) continue;
    if (row < 0) {
      // The row and the list item are both appended at the end, which keeps their indices equal.
      // Sorting or inserting in just one of them would put results on the wrong file.
      rows_.push_back(Row{input, std::wstring(), FileState::kWaiting, std::wstring()});
      row = list_.AppendItem(NameOf(input));
      list_.SetItemText(row, kFolderColumn, FolderOf(input));
    } else {
      rows_[static_cast<std::size_t>(row)] = Row{input, std::wstring(), FileState::kWaiting, {}};
    }
    ShowRow(row);
  }
  SendMessageW(list_.m_hWnd, WM_SETREDRAW, TRUE, 0);
  // Must precede ArrangeControls, which reads this column's width to work out what remains for the
  // result column.
  list_.SetColumnWidth(kFileColumn, LVSCW_AUTOSIZE_USEHEADER);
  ArrangeControls();
  InvalidateRect(list_.m_hWnd, nullptr, TRUE);
  ShowStatus();
}

void CConvertWindow::ShowRow(int row) {
  const Row& entry = rows_[static_cast<std::size_t>(row)];
  std::wstring state;
  switch (entry.state) {
    case FileState::kWaiting: state = Text(IDS_STATE_WAITING); break;
    case FileState::kConverting:
      state = Filled(Text(IDS_STATE_CONVERTING), {std::to_wstring(worker_->percent())});
      break;
    case FileState::kDone: state = Text(IDS_STATE_DONE); break;
    case FileState::kFailed: state = Text(IDS_STATE_FAILED); break;
    case FileState::kCancelled: state = Text(IDS_STATE_CANCELLED); break;
  }
  list_.SetItemText(row, kStateColumn, state);
  list_.SetItemText(row, kResultColumn, entry.result);
}

void CConvertWindow::ShowStatus() {
  std::wstring status;
  if (converting()) {
    status = Filled(Text(IDS_STATUS_RUNNING),
                    {std::to_wstring(runStarted_), std::to_wstring(runLength_)});
  } else {
    // Cancelled files count as waiting, because the next Convert takes them too. Five rows with
    // two done, one failed, one cancelled and one waiting show 5, 2, 2 and 1.
    int waiting = 0, done = 0, failed = 0;
    for (const Row& row : rows_) {
      if (row.state == FileState::kDone)
        ++done;
      else if (row.state == FileState::kFailed)
        ++failed;
      else
        ++waiting;
    }
    status =
        Filled(Text(IDS_STATUS_COUNTS), {std::to_wstring(rows_.size()), std::to_wstring(waiting),
                                         std::to_wstring(done), std::to_wstring(failed)});
  }
  SetDlgItemTextW(m_hWnd, IDC_STATUS, status.c_str());
}

void CConvertWindow::OnClear() {
  if (converting()) return;
  // A run that has just ended may still have notices queued: its outcomes
  // are taken now, and the notices then find no row.
  OnFileFinished(0, 0);
  rows_.clear();
  list_.DeleteAllItems();
  ShowStatus();
}

void CConvertWindow::OnConvert() {
  if (converting()) return;
  const WindowSettings settings = ChoicesOnScreen();
  // The choices are saved before they are checked, so they are remembered even if this run is
  // refused.
  if (const CWinApp* app = GetApp()) SaveWindowSettings(*app, settings);
  const FormatChoice* format = ChosenFormat();
  if (format == nullptr) return;
  // An unusable output folder, or a bound of the window that is neither
  // an index nor a time, fails every file it would have taken, as the
  // command line refuses its -d folder and its --start and --stop.
  std::wstring runProblem;
  if (settings.inFolder) {
    const std::wstring folderProblem =
        settings.folder.empty() ? Text(IDS_NO_FOLDER) : OutputFolderProblem(settings.folder);
    if (!folderProblem.empty()) runProblem = settings.folder + L": " + folderProblem;
  }
  for (const auto& [bound, label] : {std::pair(&settings.windowStart, IDS_WINDOW_START_LABEL),
                                     std::pair(&settings.windowStop, IDS_WINDOW_STOP_LABEL)}) {
    // Only the first problem is kept: a bad folder hides a bad bound, and a bad start hides a bad
    // stop.
    if (runProblem.empty() && !ReadableBound(*bound)) {
      runProblem = Filled(Text(IDS_BAD_BOUND), {Text(label), *bound});
    }
  }
  std::vector<WorkItem> items;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Row& row = rows_[i];
    // Files that are done or failed are left alone; adding them again sets them back to waiting.
    if (row.state != FileState::kWaiting && row.state != FileState::kCancelled) continue;
    if (!runProblem.empty()) {
      row.state = FileState::kFailed;
      row.result = runProblem;
      ShowRow(static_cast<int>(i));
      continue;
    }
    // The path is settled here and copied into the job, so changing the choices afterwards does
    // not redirect a file of this run.
    row.output = OutputPathFor(row.input, settings.inFolder ? settings.folder : L"", format->name);
    row.state = FileState::kWaiting;  // a cancelled file too, until it starts again
    row.result.clear();
    ShowRow(static_cast<int>(i));
    WorkItem item;
    // The index stays good for the whole run, because AddInputs only appends rows and OnClear
    // refuses while converting.
    item.row = static_cast<int>(i);
    item.job.input = row.input;
    item.job.output = row.output;
    item.job.format = format->name;
    item.job.overwrite = settings.overwrite;
    item.job.rows = settings.rows;
    item.job.whole = settings.whole;
    item.job.windowStart = settings.windowStart;
    item.job.windowStop = settings.windowStop;
    items.push_back(std::move(item));
  }
  if (items.empty()) {
    ShowStatus();
    return;
  }
  runStarted_ = 0;
  // Read before the move below, which hands the items over to the worker.
  runLength_ = static_cast<int>(items.size());
  if (!worker_->Start(std::move(items))) return;
  SetTimer(kProgressTimer, kProgressTimerPeriodMs);
  ShowChoicesEnabled();
  ShowStatus();
}

void CConvertWindow::OnCancelRun() {
  // This only raises a flag. The running file's row changes when its outcome arrives, and files
  // not yet started stay waiting, so the next Convert picks them up.
  if (converting()) worker_->Cancel();
}

LRESULT CConvertWindow::OnFileStarted(WPARAM row, LPARAM) {
  // Counted before the checks below, so a file whose outcome was shown before this notice still
  // counts towards the run's progress.
  ++runStarted_;
  // A quick file may have finished before this notice arrived; its row may
  // be gone (the list cleared as the run ended).
  if (row >= rows_.size() || rows_[row].state != FileState::kWaiting) return 0;
  runningRow_ = static_cast<int>(row);
  rows_[row].state = FileState::kConverting;
  ShowRow(runningRow_);
  list_.SendMessage(LVM_ENSUREVISIBLE, row, FALSE);
  ShowStatus();
  return 0;
}

LRESULT CConvertWindow::OnFileFinished(WPARAM, LPARAM) {
  // Takes all the outcomes stored so far, so one notice may settle several files and a later one
  // find nothing. That is why OnClear and OnRunEnded can call this directly.
  for (FinishedItem& finished : worker_->TakeFinished()) {
    // An outcome whose row has been cleared is dropped.
    if (static_cast<std::size_t>(finished.row) >= rows_.size()) continue;
    Row& row = rows_[static_cast<std::size_t>(finished.row)];
    const ConversionOutcome& outcome = finished.outcome;
    if (outcome.ok) {
      row.state = FileState::kDone;
      row.result =
          outcome.storesSamples
              ? Filled(Text(IDS_WRITTEN_SAMPLES),
                       {NameOf(row.output), std::to_wstring(outcome.samplesConverted),
                        SizeText(outcome.bytesWritten)})
              : Filled(Text(IDS_WRITTEN), {NameOf(row.output), std::to_wstring(outcome.rowsWritten),
                                           SizeText(outcome.bytesWritten)});
      // The part converted is added to the result, so a shortened conversion does not pass for a
      // whole one.
      if (outcome.truncated) {
        row.result += Filled(Text(IDS_WRITTEN_PART), {SizeText(outcome.sampleBytesRead)});
      }
    } else {
      row.state = outcome.cancelled ? FileState::kCancelled : FileState::kFailed;
      row.result = outcome.reason;
    }
    // Stops the timer's handler from redrawing a row that has its final state. Another row may
    // already be running, hence the comparison.
    if (finished.row == runningRow_) runningRow_ = -1;
    ShowRow(finished.row);
  }
  ShowStatus();
  return 0;
}

LRESULT CConvertWindow::OnRunEnded(WPARAM, LPARAM) {
  OnFileFinished(0, 0);  // outcomes whose notice is still queued
  KillTimer(kProgressTimer);
  runningRow_ = -1;
  ShowChoicesEnabled();
  ShowStatus();
  return 0;
}

LRESULT CConvertWindow::OnTimerMessage(WPARAM timerId, LPARAM) {
  // The timer redraws just the running row, to refresh its percent; changes of state arrive by the
  // worker's messages.
  if (timerId == kProgressTimer && runningRow_ >= 0) ShowRow(runningRow_);
  return 0;
}

LRESULT CConvertWindow::OnDropFiles(WPARAM drop, LPARAM) {
  // Files may be dropped during a run. They join the list as waiting, but the run keeps the items
  // it was started with, so they need another Convert.
  AddInputs(TakeDroppedFiles(reinterpret_cast<HDROP>(drop)));
  return 0;
}

void CConvertWindow::OnOpenFolder() {
  // A selected row takes precedence; without one, the loop settles on the first finished file.
  int row = list_.GetSelectedItem();
  if (row < 0) {
    for (std::size_t i = 0; i < rows_.size() && row < 0; ++i) {
      if (rows_[i].state == FileState::kDone) row = static_cast<int>(i);
    }
  }
  if (row >= 0 && rows_[static_cast<std::size_t>(row)].state == FileState::kDone) {
    // Explorer opens the output's folder with the output selected.
    const std::wstring arguments =
        L"/select,\"" + rows_[static_cast<std::size_t>(row)].output + L"\"";
    ShellExecuteW(m_hWnd, L"open", L"explorer.exe", arguments.c_str(), nullptr, SW_SHOWNORMAL);
    return;
  }
  const WindowSettings settings = ChoicesOnScreen();
  std::wstring folder = settings.inFolder ? settings.folder : std::wstring();
  // Without a finished output to show, the chosen output folder is opened, or else the folder of
  // the selected input. With neither, nothing opens.
  if (folder.empty() && row >= 0) folder = FolderOf(rows_[static_cast<std::size_t>(row)].input);
  if (!folder.empty()) {
    ShellExecuteW(m_hWnd, L"explore", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }
}

void CConvertWindow::ApplyFont(UINT dpi) {
  HFONT font = CreateMessageFont(dpi);
  if (font == nullptr) return;
  // Where the interface font cannot show the texts of this language, the
  // template's font, which the system maps to one that can, stays.
  if (!FontShows(font, Text(IDS_CAPTION) + Text(IDS_STATE_WAITING))) {
    DeleteObject(font);
    return;
  }
  // The controls are given the new font before the old one is deleted, because they draw with the
  // old one until then.
  SetFontOfChildren(m_hWnd, font);
  if (font_ != nullptr) DeleteObject(font_);
  font_ = font;
}

// Stores the positions, client size and DPI that ArrangeControls starts from. It scales these
// recorded values each time rather than the current positions, so rounding does not build up over
// many resizes.
void CConvertWindow::RecordLayout() {
  std::vector<std::pair<HWND, RECT>> children;
  EnumChildWindows(m_hWnd, &RecordChild, reinterpret_cast<LPARAM>(&children));
  layout_.clear();
  for (const auto& child : children) layout_.push_back({child.first, child.second});
  RECT client;
  GetClientRect(&client);
  layoutClient_ = {client.right, client.bottom};
  layoutDpi_ = WindowDpi(m_hWnd);
}

void CConvertWindow::ArrangeControls() {
  if (layout_.empty()) return;
  RECT client;
  GetClientRect(&client);
  const UINT dpi = WindowDpi(m_hWnd);
  const auto scaled = [&](LONG value) {
    return static_cast<LONG>(MulDiv(value, static_cast<int>(dpi), static_cast<int>(layoutDpi_)));
  };
  // The growth beyond mere DPI scaling. With a client width of 600 recorded at 96 DPI and 1000 now
  // at 144, the scaled width is 900 and dx is 100; a button recorded at left 500 goes to 750 + 100
  // = 850 if it moves right.
  const LONG dx = client.right - scaled(layoutClient_.cx);
  const LONG dy = client.bottom - scaled(layoutClient_.cy);
  RECT listRect{};
  // The list's recorded rectangle is found first, since AnchorOf needs its bottom edge for every
  // control, including those recorded before the list.
  for (const Placement& placement : layout_) {
    if (placement.control == list_.m_hWnd) listRect = placement.rect;
  }
  HDWP moves = BeginDeferWindowPos(static_cast<int>(layout_.size()));
  for (const Placement& placement : layout_) {
    const unsigned anchor =
        AnchorOf(GetDlgCtrlID(placement.control), placement.rect.top, listRect.bottom);
    RECT rect{scaled(placement.rect.left), scaled(placement.rect.top), scaled(placement.rect.right),
              scaled(placement.rect.bottom)};
    if (anchor & kMovesDown) OffsetRect(&rect, 0, dy);
    if (anchor & kMovesRight) OffsetRect(&rect, dx, 0);
    if (anchor & kWidens) rect.right += dx;
    if (anchor & kHeightens) rect.bottom += dy;
    if (moves != nullptr) {
      // Each call may return a different handle, which must replace the old one. Null means the
      // batch has failed, and the checks on moves then skip the remaining calls.
      moves = DeferWindowPos(moves, placement.control, nullptr, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (moves != nullptr) EndDeferWindowPos(moves);
  // Columns at the window's DPI; the result column takes what the others
  // leave.
  const auto forDpi = [&](int value) { return MulDiv(value, static_cast<int>(dpi), 96); };
  RECT listClient;
  ::GetClientRect(list_.m_hWnd, &listClient);
  const int file = static_cast<int>(list_.SendMessage(LVM_GETCOLUMNWIDTH, kFileColumn));
  list_.SetColumnWidth(kFolderColumn, forDpi(110));
  list_.SetColumnWidth(kStateColumn, forDpi(90));
  // The result column has a minimum width. At 96 DPI with a client width of 800, a file column of
  // 300 leaves 300 for it; a file column of 500 leaves 100, so it gets 150 and the columns run
  // past the list's edge.
  const int rest = listClient.right - file - forDpi(110) - forDpi(90);
  list_.SetColumnWidth(kResultColumn, rest > forDpi(150) ? rest : forDpi(150));
}

LRESULT CConvertWindow::OnSize(WPARAM type, LPARAM) {
  // A minimised window has no client area to lay out, so the controls keep their places until it
  // is restored.
  if (type != SIZE_MINIMIZED) ArrangeControls();
  return 0;
}

LRESULT CConvertWindow::OnGetMinMaxInfo(WPARAM, LPARAM info) {
  auto* limits = reinterpret_cast<MINMAXINFO*>(info);
  // This message can arrive while the window is being created, before OnInitDialog has measured
  // it; the system's own limit then stands.
  if (minimumWindow_.cx > 0) limits->ptMinTrackSize = {minimumWindow_.cx, minimumWindow_.cy};
  return 0;
}

LRESULT CConvertWindow::OnDpiChanged(WPARAM dpi, LPARAM suggested) {
  const auto* rect = reinterpret_cast<const RECT*>(suggested);
  const UINT oldDpi = layoutDpi_;
  ApplyFont(HIWORD(dpi));
  minimumWindow_ = {MulDiv(minimumWindow_.cx, HIWORD(dpi), static_cast<int>(oldDpi)),
                    MulDiv(minimumWindow_.cy, HIWORD(dpi), static_cast<int>(oldDpi))};
  // Takes the rectangle Windows suggests for the new DPI, which keeps the window in place under
  // the pointer while it is dragged between monitors.
  SetWindowPos(m_hWnd, nullptr, rect->left, rect->top, rect->right - rect->left,
               rect->bottom - rect->top, SWP_NOZORDER | SWP_NOACTIVATE);
  // Called explicitly because the layout depends on the DPI as well as the size, and an unchanged
  // size brings no WM_SIZE.
  ArrangeControls();
  return 0;
}

LRESULT CConvertWindow::OnClose(WPARAM, LPARAM) {
  if (converting()) {
    const std::wstring question = Text(IDS_CLOSE_QUESTION);
    // No is the default button, so pressing Enter by habit does not abandon the run. Any answer
    // but Yes leaves the window open and the run going.
    if (MessageBoxW(m_hWnd, question.c_str(), Text(IDS_CAPTION).c_str(),
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
      return 0;
    }
    worker_->Stop();  // the running file's output is restored before this returns
  }
  DestroyWindow();
  return 0;
}

LRESULT CConvertWindow::OnDestroy(WPARAM, LPARAM) {
  // Joins the thread while the window handle still exists, so the worker does not post to a
  // destroyed window.
  worker_->Stop();
  // The child controls still exist during the parent's WM_DESTROY, so the choices can be read from
  // them here; in the destructor it would be too late.
  if (const CWinApp* app = GetApp()) SaveWindowSettings(*app, ChoicesOnScreen());
  // The message loop is ended only when this is the application's main window, so the dialog can
  // also be opened from another one without closing the program.
  if (GetApp() != nullptr && GetApp()->m_pMainWnd == this) PostQuitMessage(0);
  return 0;
}

}  // namespace korvane::converter_window
