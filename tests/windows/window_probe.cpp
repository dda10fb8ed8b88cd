// Looks at the windows of another program running under the same window
// system, for the test runner's checks on the real Korvane.exe.
//
//   window_probe wait WINDOW [SECONDS]  until WINDOW is shown
//   window_probe gone WINDOW [SECONDS]  until it is not
//   window_probe center WINDOW ID       screen centre of control ID: "x y"
//   window_probe center WINDOW CLASS    ... of its first control of CLASS
//   window_probe texts WINDOW           one line per control, nested ones
//                                       included: class|id|text
//   window_probe title WINDOW           its caption
//   window_probe enabled WINDOW         exit 0 when it takes input
//   window_probe progress WINDOW ID     progress bar ID: "position low high"
//
// WINDOW is a caption, which names a visible top-level window (one without
// an owner first, so "Korvane" is the main dialog and not a message box of
// the same caption), or "owned:CAPTION", the visible window that the window
// CAPTION owns (a file dialog or a message box). Captions and texts are
// UTF-8 on the command line and in the output. Waits give up after SECONDS
// (default 30) with exit code 1; so do the others when WINDOW is not there.
#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct Search {
  std::wstring title;  // match this caption...
  HWND owner;          // ...or, when set, this owner
  HWND found;
};

BOOL CALLBACK MatchTopLevel(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  if (!IsWindowVisible(window)) return TRUE;
  HWND owner = GetWindow(window, GW_OWNER);
  if (search->owner != nullptr) {
    if (owner != search->owner) return TRUE;
    search->found = window;
    return FALSE;
  }
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  if (search->title != text) return TRUE;
  if (owner == nullptr) {
    search->found = window;
    return FALSE;
  }
  if (search->found == nullptr) search->found = window;
  return TRUE;
}

HWND FindWindowByQuery(const std::wstring& query) {
  const std::wstring ownedPrefix = L"owned:";
  Search search{query, nullptr, nullptr};
  if (query.compare(0, ownedPrefix.size(), ownedPrefix) == 0) {
    HWND owner = FindWindowByQuery(query.substr(ownedPrefix.size()));
    if (owner == nullptr) return nullptr;
    search.owner = owner;
  }
  EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void PrintUtf8(const std::wstring& text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &utf8[0], bytes, nullptr, nullptr);
  std::fputs(utf8.c_str(), stdout);
}

bool WaitFor(const std::wstring& query, bool present, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if ((FindWindowByQuery(query) != nullptr) == present) return true;
    Sleep(100);
  }
  return false;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

// GetWindowText would give another process's control its creation text;
// the message asks the control for what it shows now.
std::wstring CurrentText(HWND window) {
  wchar_t text[512] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      5000, &copied);
  return text;
}

struct ClassSearch {
  const std::wstring* className;
  HWND found;
};

BOOL CALLBACK MatchClass(HWND child, LPARAM parameter) {
  auto* search = reinterpret_cast<ClassSearch*>(parameter);
  if (!IsWindowVisible(child) ||
      _wcsicmp(ClassOf(child).c_str(), search->className->c_str()) != 0) {
    return TRUE;
  }
  search->found = child;
  return FALSE;
}

BOOL CALLBACK PrintControl(HWND child, LPARAM) {
  // Ids are 16 bits in a template: a message box's text is static 65535.
  PrintUtf8(ClassOf(child) + L"|" + std::to_wstring(GetDlgCtrlID(child) & 0xFFFF) + L"|" +
            CurrentText(child) + L"\n");
  return TRUE;
}

// A control by its id, or else by its class name, among all descendants.
HWND FindControl(HWND window, const std::wstring& idOrClass) {
  wchar_t* end = nullptr;
  const long id = std::wcstol(idOrClass.c_str(), &end, 10);
  if (end != idOrClass.c_str() && *end == L'\0') return GetDlgItem(window, static_cast<int>(id));
  ClassSearch search{&idOrClass, nullptr};
  EnumChildWindows(window, MatchClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr || count < 3) {
    std::fputs("usage: window_probe wait|gone|center|texts|title|enabled|progress WINDOW [ARG]\n",
               stderr);
    return 2;
  }
  const std::wstring command = args[1];
  const std::wstring query = args[2];

  const int seconds = count >= 4 ? static_cast<int>(std::wcstol(args[3], nullptr, 10)) : 30;
  if (command == L"wait") return WaitFor(query, true, seconds) ? 0 : 1;
  if (command == L"gone") return WaitFor(query, false, seconds) ? 0 : 1;

  HWND window = FindWindowByQuery(query);
  if (window == nullptr) {
    std::fputs("no such window\n", stderr);
    return 1;
  }
  if (command == L"enabled") return IsWindowEnabled(window) ? 0 : 1;
  if (command == L"title") {
    PrintUtf8(CurrentText(window) + L"\n");
    return 0;
  }
  if (command == L"texts") {
    EnumChildWindows(window, PrintControl, 0);
    return 0;
  }
  if (count < 4) {
    std::fputs("this command needs a control\n", stderr);
    return 2;
  }
  HWND control = FindControl(window, args[3]);
  if (control == nullptr) {
    std::fputs("no such control\n", stderr);
    return 1;
  }
  if (command == L"center") {
    RECT rect;
    GetWindowRect(control, &rect);
    std::printf("%ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    return 0;
  }
  if (command == L"progress") {
    // The range comes back through memory of this process, so ask for its
    // two ends by value.
    DWORD_PTR position = 0;
    DWORD_PTR low = 0;
    DWORD_PTR high = 0;
    SendMessageTimeoutW(control, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 5000, &position);
    SendMessageTimeoutW(control, PBM_GETRANGE, TRUE, 0, SMTO_ABORTIFHUNG, 5000, &low);
    SendMessageTimeoutW(control, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, 5000, &high);
    std::printf("%d %d %d\n", static_cast<int>(position), static_cast<int>(low),
                static_cast<int>(high));
    return 0;
  }
  std::fputs("unknown command\n", stderr);
  return 2;
}
