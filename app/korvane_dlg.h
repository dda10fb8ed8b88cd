// The program's main dialog: the input path box, the browse button, the
// Save button and the progress bar, with the About box on its system menu.
// Save converts on a worker thread of its own while the dialog is disabled.
#pragma once

#include <windows.h>

#include "framework/dialog_ex.h"
#include "framework/progress_ctrl.h"
#include "framework/string_a.h"
#include "resources/resource.h"

// The timer that refreshes the progress bar while a conversion runs.
constexpr UINT_PTR ID_PROGRESS_TIMER = 1001;
constexpr UINT kProgressTimerPeriodMs = 500;

class CKorvaneDlg : public CDialogEx {
 public:
  enum { IDD = IDD_MAIN };

  explicit CKorvaneDlg(CWnd* parent = nullptr);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  void OnSysCommand(UINT command, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnBnClickedBrowse();
  void OnBnClickedSave();
  void OnTimer(UINT_PTR timerId);

  const MessageMap* GetMessageMap() const override { return &messageMap; }
  static const MessageMap messageMap;

  HICON m_hIcon;
  CStringA m_strFile;      // input path, set only by the browse command
  CStringA m_strSaveFile;  // output path of the latest Save command
  CProgressCtrl m_progress;

 private:
  // Runs one conversion with the dialog (its argument) disabled, shows the
  // result and enables the dialog again once the user has dismissed it.
  static DWORD WINAPI ConversionWorker(LPVOID dialog);

  static const MessageMapEntry messageEntries[];
};
