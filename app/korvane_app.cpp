/*
 * Runs the whole program as one modal dialog. Constructing the global theApp sets the restart flag
 * before InitInstance runs, and InitInstance then puts the common controls, the visual manager and
 * the registry key in place before DoModal blocks.
 */
#include "korvane_app.h"

#include <commctrl.h>

#include <iterator>
#include <memory>

#include "framework/startup_services.h"
#include "korvane_dlg.h"

const MessageMapEntry CKorvaneApp::messageEntries[] = {
    MapCommand<&CWinApp::OnHelp>(ID_HELP),
};
const MessageMap CKorvaneApp::messageMap = {&CWinApp::messageMap, messageEntries,
                                            std::size(messageEntries)};

CKorvaneApp theApp;

CKorvaneApp::CKorvaneApp() { m_dwRestartManagerSupportFlags = kRestartManagerSupportRestart; }

BOOL CKorvaneApp::InitInstance() {
  // The classic control set registers the progress bar's window class.
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);

  CWinApp::InitInstance();
  EnableControlContainer();
  auto shellManager = std::make_unique<CShellManager>();
  CMFCVisualManager::SetDefaultManager<CMFCVisualManagerWindows>();
  SetRegistryKey(L"应用程序向导生成的本地应用程序");

  {
    CKorvaneDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();  // the result does not matter: every way out ends the program
    shellManager.reset();
    // Cleared before the block ends, so m_pMainWnd never points at a destroyed dialog.
    m_pMainWnd = nullptr;
  }
  return FALSE;
}
