// The application object and its start-up sequence, which shows the main
// dialog and ends the program when the dialog closes.
#pragma once

#include <windows.h>

#include "framework/win_app.h"

class CKorvaneApp : public CWinApp {
 public:
  CKorvaneApp();

  // Returns false: the program ends when the dialog closes, with no
  // message loop of its own.
  BOOL InitInstance() override;

 protected:
  const MessageMap* GetMessageMap() const override { return &messageMap; }
  static const MessageMap messageMap;

 private:
  static const MessageMapEntry messageEntries[];
};

extern CKorvaneApp theApp;
