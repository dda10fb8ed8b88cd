#include "framework/win_app.h"

#include <string>

#include "framework/wnd.h"

namespace {

CWinApp* theApplication = nullptr;

std::wstring ExecutableBaseName() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name(path, length);
  const std::size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return name;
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

CWinApp::CWinApp()
    : m_hInstance(GetModuleHandleW(nullptr)),
      m_strAppName(CStringA::FromWide(ExecutableBaseName().c_str())) {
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
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // A modeless dialog as the main window gets its keyboard navigation
    // (Tab, mnemonics, Enter, Esc) from the dialog manager.
    HWND main = m_pMainWnd != nullptr ? m_pMainWnd->GetSafeHwnd() : nullptr;
    if (main != nullptr && IsDialogMessageW(main, &message)) continue;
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

namespace {

// HKEY_CURRENT_USER\Software\KEY\APPLICATION\SECTION, opened for reading
// or made for writing; null without a registry key or on failure.
HKEY OpenSectionKey(const CWinApp& app, const wchar_t* section, bool forWriting) {
  if (app.m_registryKey.empty()) return nullptr;
  const std::wstring name =
      L"Software\\" + app.m_registryKey + L"\\" + ExecutableBaseName() + L"\\" + section;
  HKEY key = nullptr;
  const LSTATUS status =
      forWriting ? RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                   nullptr, &key, nullptr)
                 : RegOpenKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, KEY_QUERY_VALUE, &key);
  return status == ERROR_SUCCESS ? key : nullptr;
}

}  // namespace

UINT CWinApp::GetProfileInt(const wchar_t* section, const wchar_t* entry, UINT defaultValue) const {
  HKEY key = OpenSectionKey(*this, section, false);
  if (key == nullptr) return defaultValue;
  DWORD value = 0;
  DWORD size = sizeof(value);
  DWORD type = 0;
  const LSTATUS status =
      RegQueryValueExW(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && type == REG_DWORD ? value : defaultValue;
}

std::wstring CWinApp::GetProfileString(const wchar_t* section, const wchar_t* entry,
                                       const std::wstring& defaultValue) const {
  HKEY key = OpenSectionKey(*this, section, false);
  if (key == nullptr) return defaultValue;
  DWORD size = 0;
  DWORD type = 0;
  std::wstring value = defaultValue;
  if (RegQueryValueExW(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_SZ) {
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, entry, nullptr, nullptr, reinterpret_cast<BYTE*>(&text[0]), &size) ==
        ERROR_SUCCESS) {
      text.resize(size / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      value = text;
    }
  }
  RegCloseKey(key);
  return value;
}

bool CWinApp::WriteProfileInt(const wchar_t* section, const wchar_t* entry, UINT value) const {
  HKEY key = OpenSectionKey(*this, section, true);
  if (key == nullptr) return false;
  const DWORD data = value;
  const LSTATUS status =
      RegSetValueExW(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

bool CWinApp::WriteProfileString(const wchar_t* section, const wchar_t* entry,
                                 const std::wstring& value) const {
  HKEY key = OpenSectionKey(*this, section, true);
  if (key == nullptr) return false;
  const LSTATUS status =
      RegSetValueExW(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}
