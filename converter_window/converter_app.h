// The application object of KorvaneConvert.exe: shows the converter window
// with the files the program was started with, and runs the message loop
// until the window closes.
#pragma once

#include <memory>

#include "convert_window.h"
#include "framework/win_app.h"

namespace korvane::converter_window {

class CConverterApp : public CWinApp {
 public:
  BOOL InitInstance() override;
  int ExitInstance() override;

 private:
  std::unique_ptr<CConvertWindow> window_;
};

}  // namespace korvane::converter_window
