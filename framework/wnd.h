// A window handle with the few member calls the dialogs use. CWnd objects
// never own their window: the dialog manager creates and destroys it.
#pragma once

#include <windows.h>

#include "framework/cmd_target.h"

class CWnd : public CCmdTarget {
 public:
  HWND GetSafeHwnd() const { return m_hWnd; }

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return SendMessageW(m_hWnd, message, wParam, lParam);
  }
  BOOL EnableWindow(BOOL enable = TRUE) const { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  HMENU GetSystemMenu(BOOL revert) const { return ::GetSystemMenu(m_hWnd, revert); }
  HICON SetIcon(HICON icon, BOOL bigIcon) const {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
  }
  UINT_PTR SetTimer(UINT_PTR timerId, UINT elapseMs) const {
    return ::SetTimer(m_hWnd, timerId, elapseMs, nullptr);
  }
  BOOL KillTimer(UINT_PTR timerId) const { return ::KillTimer(m_hWnd, timerId); }
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return PostMessageW(m_hWnd, message, wParam, lParam);
  }
  BOOL DestroyWindow() const { return ::DestroyWindow(m_hWnd); }
  BOOL ShowWindow(int command) const { return ::ShowWindow(m_hWnd, command); }
  // Files and folders dropped on the window arrive as WM_DROPFILES.
  void DragAcceptFiles(BOOL accept = TRUE) const;

  // Routes a message to the map chain; unmapped commands go on to the
  // application object, as menu and accelerator commands do.
  bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  HWND m_hWnd = nullptr;

 protected:
  // The window system's own handling of the message being dispatched, run
  // at the point of the call.
  LRESULT Default();
  virtual LRESULT DefaultProcessing(UINT message, WPARAM wParam, LPARAM lParam);

  // Handlers that only ask for the default, for derived classes to call.
  void OnSysCommand(UINT /*command*/, LPARAM /*lParam*/) { Default(); }
  void OnPaint() { Default(); }
  void OnTimer(UINT_PTR /*timerId*/) { Default(); }

 private:
  struct CurrentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  const CurrentMessage* current_ = nullptr;
};
