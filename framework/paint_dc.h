// The device context of one WM_PAINT: BeginPaint on construction, EndPaint
// on destruction.
#pragma once

#include <windows.h>

#include "framework/wnd.h"

class CPaintDC {
 public:
  explicit CPaintDC(CWnd* window)
      : window_(window->GetSafeHwnd()), dc_(BeginPaint(window_, &paint_)) {}
  ~CPaintDC() { EndPaint(window_, &paint_); }
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;

  HDC GetSafeHdc() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};
