// Data exchange between a dialog's member variables and its controls.
#pragma once

#include <windows.h>

#include "framework/string_a.h"

class CWnd;

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate)
      : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;  // true: controls to members; false: members to controls
};

// The text of control id and value.
void DDX_Text(CDataExchange* pDX, int id, CStringA& value);
// Binds control to the child window id. The control is not subclassed: its
// messages stay with the window class.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
