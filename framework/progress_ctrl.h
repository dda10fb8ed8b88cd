// The common controls' progress bar, driven by its range and position.
#pragma once

#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include "framework/wnd.h"

class CProgressCtrl : public CWnd {
 public:
  void SetRange(short lower, short upper) const {
    SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper));
  }
  void GetRange(int& lower, int& upper) const {
    PBRANGE range{};
    SendMessage(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    lower = range.iLow;
    upper = range.iHigh;
  }
  int SetPos(int position) const {
    return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position)));
  }
  int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
};
