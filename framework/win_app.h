// The application object: one global instance of a class derived from
// CWinApp, built before the process entry runs. The entry calls its
// InitInstance; when that returns false the process ends without a message
// loop, which is how a dialog-based program finishes.
#pragma once

#include <windows.h>

#include <string>

#include "framework/cmd_target.h"
#include "framework/string_a.h"

class CWnd;

// Restart-manager support flags.
constexpr DWORD kRestartManagerSupportRestart = 0x01;  // restart only: no recovery, no autosave

// The framework's Help command.
constexpr UINT ID_HELP = 57670;

class CWinApp : public CCmdTarget {
 public:
  CWinApp();
  ~CWinApp() override;

  // The framework's own start-up: registers the process with the operating
  // system's restart manager when the support flags ask for it.
  virtual BOOL InitInstance();
  // Runs a message loop until WM_QUIT; only reached when InitInstance
  // returns true.
  virtual int Run();
  virtual int ExitInstance() { return 0; }

  // Names the per-user settings key: the profile calls below keep their
  // values under HKEY_CURRENT_USER\Software\KEY\APPLICATION\SECTION
  // (APPLICATION: m_strAppName). A program that never writes keeps nothing.
  void SetRegistryKey(const wchar_t* key) { m_registryKey = key; }

  // A remembered setting, or defaultValue when there is none (or it has
  // another type).
  UINT GetProfileInt(const wchar_t* section, const wchar_t* entry, UINT defaultValue) const;
  std::wstring GetProfileString(const wchar_t* section, const wchar_t* entry,
                                const std::wstring& defaultValue = std::wstring()) const;
  // False when the value could not be written (or there is no key).
  bool WriteProfileInt(const wchar_t* section, const wchar_t* entry, UINT value) const;
  bool WriteProfileString(const wchar_t* section, const wchar_t* entry,
                          const std::wstring& value) const;

  // The default Help handler. No help file ships, so there is nothing to show.
  void OnHelp() {}

  HINSTANCE m_hInstance;
  CWnd* m_pMainWnd = nullptr;
  DWORD m_dwRestartManagerSupportFlags = 0;
  std::wstring m_registryKey;
  CStringA m_strAppName;  // the executable's file name without extension
};

// The one application object, or null before it is built.
CWinApp* GetApp();

// The body of the process entry.
int RunApplication();
