// The program's main dialog: the input path box, the browse button, the
// Save button and the progress bar, with the About box on its system menu.
#pragma once

#include <windows.h>

#include "framework/dialog_ex.h"
#include "framework/progress_ctrl.h"
#include "framework/string_a.h"
#include "resources/resource.h"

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
  static const MessageMapEntry messageEntries[];
};
