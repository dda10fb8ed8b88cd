#include "korvane_dlg.h"

#include <iterator>

#include "about_dlg.h"
#include "framework/paint_dc.h"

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

void CKorvaneDlg::OnBnClickedBrowse() {}

void CKorvaneDlg::OnBnClickedSave() {}

void CKorvaneDlg::OnTimer(UINT_PTR timerId) { CDialogEx::OnTimer(timerId); }
