/*
 * Keeps the one application object and drives it from start to exit. Its constructor registers it,
 * so it must exist before RunApplication, which otherwise returns -1. InitInstance then decides
 * the path: true leads through the message loop to ExitInstance, false goes to ExitInstance
 * directly, and either way that call's value is the result.
 */
#include "framework/win_app.h"

#include <string>

namespace {

CWinApp* theApplication = nullptr;

CStringA ExecutableBaseName() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name(path, length);
  const std::size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  // Cuts at the last dot alone, after the folders are gone: C:\My.Tools\view.x.exe gives view.x.
  const std::size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return CStringA::FromWide(name.c_str(), static_cast<int>(name.size()));
}

// Looked up at run time: systems before the restart manager lack the call.
void RegisterForRestart() {
  using RegisterFunction = HRESULT(WINAPI*)(PCWSTR commandLine, DWORD flags);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  FARPROC address = GetProcAddress(kernel, "RegisterApplicationRestart");
  if (address == nullptr) return;
  auto registerRestart = reinterpret_cast<RegisterFunction>(reinterpret_cast<void (*)()>(address));
  registerRestart(nullptr, 0);  // restart with no arguments, for every cause
}

}  // namespace

CWinApp::CWinApp() : m_hInstance(GetModuleHandleW(nullptr)), m_strAppName(ExecutableBaseName()) {
  theApplication = this;
}

CWinApp::~CWinApp() {
  if (theApplication == this) theApplication = nullptr;
}

BOOL CWinApp::InitInstance() {
  if (m_dwRestartManagerSupportFlags & kRestartManagerSupportRestart) {
    RegisterForRestart();
  }
  return TRUE;
}

int CWinApp::Run() {
  MSG message;
  // GetMessageW returns 0 for WM_QUIT and -1 on an error; comparing with > 0 ends the loop for
  // both.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return ExitInstance();
}

CWinApp* GetApp() { return theApplication; }

int RunApplication() {
  CWinApp* app = GetApp();
  if (app == nullptr) return -1;
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}
