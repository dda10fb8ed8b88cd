// A modal dialog bound to a dialog template of the executable. The dialog
// manager owns the window and runs the modal loop; this class routes the
// dialog's messages through the message maps and supplies the default OK
// and Cancel commands and the data exchange with member variables.
#pragma once

#include <windows.h>

#include "framework/data_exchange.h"
#include "framework/wnd.h"

class CDialogEx : public CWnd {
 public:
  explicit CDialogEx(UINT templateId, CWnd* parent = nullptr)
      : templateId_(templateId), parent_(parent) {}

  // Creates the dialog and runs its modal loop; returns the value given to
  // EndDialog, or -1 when the dialog could not be created. Without a parent
  // the application's main window owns the dialog. A dialog that does not
  // place itself is centred over its owner (or on the screen).
  virtual INT_PTR DoModal();
  // Creates the dialog without a loop of its own: the application's
  // message loop runs it (CWinApp::Run), and it ends with DestroyWindow
  // rather than EndDialog. False when it could not be created.
  bool Create(CWnd* parent = nullptr);

  // Transfers data: from the controls to the members when saveAndValidate,
  // otherwise from the members to the controls.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  void EndDialog(int result) const { ::EndDialog(m_hWnd, result); }

 protected:
  // Runs the member-to-control transfer; true lets the dialog manager set
  // the initial focus.
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange* /*pDX*/) {}
  // The default commands: button IDOK (and Enter) and IDCANCEL (and Esc,
  // the close box, the system menu's Close).
  virtual void OnOK();
  virtual void OnCancel();

  const MessageMap* GetMessageMap() const override { return &messageMap; }
  static const MessageMap messageMap;

  LRESULT DefaultProcessing(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static const MessageMapEntry messageEntries[];

  UINT templateId_;
  CWnd* parent_;
  // The message whose default processing is running: the dialog procedure
  // declines it while the dialog manager's own handling calls back in.
  struct DefaultRequest {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  const DefaultRequest* defaultRequest_ = nullptr;
};
