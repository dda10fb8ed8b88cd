#include "korvane_dlg.h"

#include <atomic>
#include <iterator>
#include <string>

#include "about_dlg.h"
#include "conversion/pipeline/convert.h"
#include "csv_extension.h"
#include "framework/file_dialog.h"
#include "framework/paint_dc.h"
#include "framework/win_app.h"
#include "platform/win32/utf16_text.h"

namespace {

constexpr char kFileFilter[] = "All Files (*.*)|*.*||";

}  // namespace

// Button 1 (the Save button, and Enter) is mapped here, so it never reaches
// the base class's OK handling and never closes the dialog.
const MessageMapEntry CKorvaneDlg::messageEntries[] = {
    MapSysCommand<&CKorvaneDlg::OnSysCommand>(),
    MapPaint<&CKorvaneDlg::OnPaint>(),
    MapQueryDragIcon<&CKorvaneDlg::OnQueryDragIcon>(),
    MapButtonClicked<&CKorvaneDlg::OnBnClickedBrowse>(IDC_BROWSE),
    MapButtonClicked<&CKorvaneDlg::OnBnClickedSave>(IDOK),
    MapTimer<&CKorvaneDlg::OnTimer>(),
};
const MessageMap CKorvaneDlg::messageMap = {&CDialogEx::messageMap, messageEntries,
                                            std::size(messageEntries)};

CKorvaneDlg::CKorvaneDlg(CWnd* parent)
    : CDialogEx(IDD, parent),
      m_hIcon(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP))) {}

void CKorvaneDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_INPUT_PATH, m_strFile);
  DDX_Control(pDX, IDC_PROGRESS, m_progress);
}

BOOL CKorvaneDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();

  if (HMENU systemMenu = GetSystemMenu(FALSE)) {
    CStringA aboutText;
    aboutText.LoadString(IDS_ABOUT_MENU);
    if (!aboutText.IsEmpty()) {
      AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
      AppendMenuA(systemMenu, MF_STRING, IDM_ABOUT, aboutText);
    }
  }

  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  return TRUE;
}

void CKorvaneDlg::OnSysCommand(UINT command, LPARAM lParam) {
  if ((command & 0xFFF0) == IDM_ABOUT) {
    CAboutDlg about;
    about.DoModal();
  } else {
    CDialogEx::OnSysCommand(command, lParam);
  }
}

// Dialogs have no class icon, so a minimised dialog draws its own.
void CKorvaneDlg::OnPaint() {
  if (IsIconic()) {
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int iconWidth = GetSystemMetrics(SM_CXICON);
    const int iconHeight = GetSystemMetrics(SM_CYICON);
    RECT client;
    GetClientRect(&client);
    const int x = (client.right - client.left - iconWidth + 1) / 2;
    const int y = (client.bottom - client.top - iconHeight + 1) / 2;
    DrawIcon(dc.GetSafeHdc(), x, y, m_hIcon);
  } else {
    CDialogEx::OnPaint();
  }
}

HCURSOR CKorvaneDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

// Only OFN_HIDEREADONLY: the dialog also accepts a name that does not exist;
// the conversion then reports it.
void CKorvaneDlg::OnBnClickedBrowse() {
  CFileDialog openDialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, kFileFilter);
  if (openDialog.DoModal() == IDOK) {
    m_strFile = openDialog.GetPathName();
  } else {
    m_strFile.Empty();
  }
  UpdateData(FALSE);
}

void CKorvaneDlg::OnBnClickedSave() {
  if (m_strFile.IsEmpty()) return;  // nothing browsed, or the last browse was cancelled

  m_progress.SetRange(0, 100);
  m_progress.SetPos(0);
  // No overwrite question: the table is appended to an existing file.
  CFileDialog saveDialog(FALSE, nullptr, nullptr, OFN_HIDEREADONLY, kFileFilter);
  if (saveDialog.DoModal() != IDOK) return;
  m_strSaveFile = WithCsvExtension(saveDialog.GetPathName());

  // Disabled before the worker exists and enabled again only by the worker:
  // no second conversion can start, and the paths cannot change while the
  // worker copies them.
  EnableWindow(FALSE);
  HANDLE worker = CreateThread(nullptr, 0, &CKorvaneDlg::ConversionWorker, this, 0, nullptr);
  if (worker == nullptr) {
    EnableWindow(TRUE);  // nothing will run: leave the dialog usable
    return;
  }
  CloseHandle(worker);  // the dialog neither waits for the worker nor tracks it
}

DWORD WINAPI CKorvaneDlg::ConversionWorker(LPVOID parameter) {
  auto* dialog = static_cast<CKorvaneDlg*>(parameter);
  // The timer belongs to the dialog: its messages arrive on the main thread.
  dialog->SetTimer(ID_PROGRESS_TIMER, kProgressTimerPeriodMs);

  // The dialog's paths are in the ANSI code page; the core takes UTF-8.
  // Converted here, they name the same files the narrow API would open.
  const std::string input = korvane::Utf8FromAnsi(dialog->m_strFile.GetString());
  const std::string output = korvane::Utf8FromAnsi(dialog->m_strSaveFile.GetString());
  const bool converted = ConvertWaveFile(input.c_str(), output.c_str());

  const CWinApp* app = GetApp();
  ::MessageBoxA(dialog->GetSafeHwnd(), converted ? "OK" : "Error",
                app != nullptr ? app->m_strAppName.GetString() : "", MB_OK);

  dialog->KillTimer(ID_PROGRESS_TIMER);
  dialog->EnableWindow(TRUE);
  return 0;
}

void CKorvaneDlg::OnTimer(UINT_PTR timerId) {
  if (timerId == ID_PROGRESS_TIMER) {
    m_progress.SetPos(ConversionProgress.load(std::memory_order_relaxed));
  }
  CDialogEx::OnTimer(timerId);
}
