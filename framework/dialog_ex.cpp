#include "framework/dialog_ex.h"

#include <iterator>

#include "framework/win_app.h"

namespace {

// Templates leave the position at 0, 0: a dialog that did not place itself
// during initialisation is centred over its owner, or on the work area of
// its monitor when it has none, and kept on that work area.
void CenterOverOwner(HWND dialog) {
  const LONG style = GetWindowLongW(dialog, GWL_STYLE);
  if (style & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)) return;  // the template decides
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (!GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT area = monitor.rcWork;
  RECT around = area;
  HWND owner = GetWindow(dialog, GW_OWNER);
  if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner)) {
    GetWindowRect(owner, &around);
  }
  RECT rect;
  GetWindowRect(dialog, &rect);
  const LONG width = rect.right - rect.left;
  const LONG height = rect.bottom - rect.top;
  LONG x = (around.left + around.right - width) / 2;
  LONG y = (around.top + around.bottom - height) / 2;
  // The right and bottom limits are applied first so that left and top win when the dialog is
  // larger than the work area. With an area from 0 to 1920, an owner from 1700 to 1900 and a width
  // of 600, x starts at 1500 and is pulled back to 1320.
  if (x + width > area.right) x = area.right - width;
  if (y + height > area.bottom) y = area.bottom - height;
  if (x < area.left) x = area.left;
  if (y < area.top) y = area.top;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

const MessageMapEntry CDialogEx::messageEntries[] = {
    MapCommand<&CDialogEx::OnOK>(IDOK),
    MapCommand<&CDialogEx::OnCancel>(IDCANCEL),
};
const MessageMap CDialogEx::messageMap = {&CWnd::messageMap, messageEntries,
                                          std::size(messageEntries)};

INT_PTR CDialogEx::DoModal() {
  HWND owner = parent_ != nullptr ? parent_->GetSafeHwnd() : nullptr;
  if (owner == nullptr) {
    CWinApp* app = GetApp();
    if (app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd != this) {
      owner = app->m_pMainWnd->GetSafeHwnd();
    }
  }
  return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), owner,
                         &CDialogEx::DialogProc, reinterpret_cast<LPARAM>(this));
}

bool CDialogEx::Create(CWnd* parent) {
  HWND owner = parent != nullptr ? parent->GetSafeHwnd() : nullptr;
  return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), owner,
                            &CDialogEx::DialogProc, reinterpret_cast<LPARAM>(this)) != nullptr;
}

BOOL CDialogEx::UpdateData(BOOL saveAndValidate) {
  CDataExchange exchange(this, saveAndValidate);
  DoDataExchange(&exchange);
  return TRUE;
}

BOOL CDialogEx::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialogEx::OnOK() {
  if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialogEx::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialogEx::DefaultProcessing(UINT message, WPARAM wParam, LPARAM lParam) {
  // DefDlgProcW calls DialogProc again with the same message; without this mark the handler would
  // run again and recurse. The outer mark is restored afterwards because these calls can nest.
  const DefaultRequest request{message, wParam, lParam};
  const DefaultRequest* outer = defaultRequest_;
  defaultRequest_ = &request;
  const LRESULT result = DefDlgProcW(m_hWnd, message, wParam, lParam);
  defaultRequest_ = outer;
  return result;
}

INT_PTR CALLBACK CDialogEx::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<CDialogEx*>(lParam);
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    dialog->m_hWnd = window;
    // OnInitDialog may move or resize the window; only an unchanged rectangle counts as not
    // placed.
    RECT before;
    GetWindowRect(window, &before);
    const BOOL result = dialog->OnInitDialog();
    RECT after;
    GetWindowRect(window, &after);
    if (EqualRect(&before, &after)) CenterOverOwner(window);
    return result;
  }
  auto* dialog = reinterpret_cast<CDialogEx*>(GetWindowLongPtrW(window, DWLP_USER));
  if (dialog == nullptr) return FALSE;  // messages before WM_INITDIALOG
  // This is the last message a window receives; the object can outlive the window and must not
  // keep its dead handle.
  if (message == WM_NCDESTROY) {
    dialog->m_hWnd = nullptr;
    return FALSE;
  }
  const DefaultRequest* request = dialog->defaultRequest_;
  if (request != nullptr && request->message == message && request->wParam == wParam &&
      request->lParam == lParam) {
    return FALSE;  // a handler asked for exactly this default processing
  }
  LRESULT result = 0;
  if (!dialog->OnWndMsg(message, wParam, lParam, result)) return FALSE;
  if (message == WM_QUERYDRAGICON) {
    return static_cast<INT_PTR>(result);  // returned directly, not via DWLP_MSGRESULT
  }
  // For most messages a dialog procedure returns only whether it handled them; the result itself
  // travels in DWLP_MSGRESULT.
  SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
  return TRUE;
}
