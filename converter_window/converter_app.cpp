/*
 * Creates the one converter window at startup and destroys it at exit; m_pMainWnd points at it
 * only between a successful Create and ExitInstance.
 */
#include "converter_app.h"

#include <commctrl.h>

#include "framework/command_line_arguments.h"
#include "framework/resource_text.h"

namespace korvane::converter_window {

CConverterApp theApp;

BOOL CConverterApp::InitInstance() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
  CWinApp::InitInstance();
  SetRegistryKey(L"Korvane");

  window_ = std::make_unique<CConvertWindow>(CommandLineArguments(), TextLanguage());
  if (!window_->Create()) return FALSE;
  m_pMainWnd = window_.get();
  window_->ShowWindow(SW_SHOWNORMAL);
  return TRUE;
}

int CConverterApp::ExitInstance() {
  // Cleared before the window is destroyed, so the base class's ExitInstance finds no dangling
  // pointer.
  m_pMainWnd = nullptr;
  window_.reset();
  return CWinApp::ExitInstance();
}

}  // namespace korvane::converter_window
