// The About box: the icon, the name and version, and an OK button. It has no
// data and no handlers; its button and Esc close it.
#pragma once

#include "framework/dialog_ex.h"
#include "resources/resource.h"

class CAboutDlg : public CDialogEx {
 public:
  enum { IDD = IDD_ABOUT };

  CAboutDlg() : CDialogEx(IDD) {}
};
