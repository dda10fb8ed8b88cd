/*
 * Moves text between a dialog member and its control, in the direction m_bSaveAndValidate gives,
 * or binds a member to its child window.
 */
#include "framework/data_exchange.h"

#include <string>

#include "framework/wnd.h"

void DDX_Text(CDataExchange* pDX, int id, CStringA& value) {
  HWND control = pDX->m_pDlgWnd->GetDlgItem(id);
  if (pDX->m_bSaveAndValidate) {
    const int length = GetWindowTextLengthA(control);
    // The extra byte holds the terminator.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(control, &text[0], length + 1);
    value = CStringA(text.c_str(), copied);
  } else {
    SetWindowTextA(control, value);
  }
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  control.m_hWnd = pDX->m_pDlgWnd->GetDlgItem(id);
}
