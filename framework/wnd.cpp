#include "framework/wnd.h"

#include "framework/win_app.h"

// After windows.h, which it builds on.
#include <shellapi.h>

bool CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const CurrentMessage current{message, wParam, lParam};
  const CurrentMessage* outer = current_;  // handlers may nest (modal loops)
  current_ = &current;
  bool handled = DispatchToMap(message, wParam, lParam, result);
  // A control's notification carries its window handle in lParam, so it stops here.
  if (!handled && message == WM_COMMAND && lParam == 0) {
    if (CWinApp* app = GetApp()) {
      handled = app->DispatchToMap(message, wParam, lParam, result);
    }
  }
  // Restores the outer message for handlers still running.
  current_ = outer;
  return handled;
}

LRESULT CWnd::Default() {
  if (current_ == nullptr) return 0;
  return DefaultProcessing(current_->message, current_->wParam, current_->lParam);
}

LRESULT CWnd::DefaultProcessing(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(m_hWnd, message, wParam, lParam);
}

void CWnd::DragAcceptFiles(BOOL accept) const { ::DragAcceptFiles(m_hWnd, accept); }
