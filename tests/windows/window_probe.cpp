// Looks at and nudges the windows of another program running under the same
// window system, for the test runner's checks on the real Korvane.exe.
//
//   window_probe wait TITLE [SECONDS]  until a visible top-level window has TITLE
//   window_probe gone TITLE [SECONDS]  until none has
//   window_probe center TITLE ID     screen centre of control ID: "x y"
//   window_probe texts TITLE         one line per child: class|id|text
//   window_probe enabled TITLE       exit 0 when the window takes input
//
// Titles and texts are UTF-8 on the command line and in the output. Waits
// give up after SECONDS (default 30) with exit code 1.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct TitleSearch {
  const std::wstring* title;
  HWND found;
};

BOOL CALLBACK MatchTitle(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<TitleSearch*>(parameter);
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  if (IsWindowVisible(window) && *search->title == text) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindTopLevel(const std::wstring& title) {
  TitleSearch search{&title, nullptr};
  EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void PrintUtf8(const std::wstring& text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &utf8[0], bytes, nullptr, nullptr);
  std::fputs(utf8.c_str(), stdout);
}

bool WaitFor(const std::wstring& title, bool present, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if ((FindTopLevel(title) != nullptr) == present) return true;
    Sleep(100);
  }
  return false;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr || count < 3) {
    std::fputs("usage: window_probe wait|gone|center|texts|enabled TITLE [ID]\n", stderr);
    return 2;
  }
  const std::wstring command = args[1];
  const std::wstring title = args[2];

  const int seconds = count >= 4 ? static_cast<int>(std::wcstol(args[3], nullptr, 10)) : 30;
  if (command == L"wait") return WaitFor(title, true, seconds) ? 0 : 1;
  if (command == L"gone") return WaitFor(title, false, seconds) ? 0 : 1;

  HWND window = FindTopLevel(title);
  if (window == nullptr) {
    std::fputs("no such window\n", stderr);
    return 1;
  }
  if (command == L"enabled") return IsWindowEnabled(window) ? 0 : 1;
  if (command == L"center" && count >= 4) {
    HWND control = GetDlgItem(window, static_cast<int>(std::wcstol(args[3], nullptr, 10)));
    if (control == nullptr) return 1;
    RECT rect;
    GetWindowRect(control, &rect);
    std::printf("%ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    return 0;
  }
  if (command == L"texts") {
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      wchar_t className[256] = {};
      wchar_t text[512] = {};
      GetClassNameW(child, className, 256);
      // GetWindowText would give another process's control its creation
      // text; the message asks the control for what it shows now.
      DWORD_PTR copied = 0;
      SendMessageTimeoutW(child, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                          5000, &copied);
      PrintUtf8(std::wstring(className) + L"|" +
                std::to_wstring(static_cast<short>(GetDlgCtrlID(child))) + L"|" + text + L"\n");
    }
    return 0;
  }
  std::fputs("unknown command\n", stderr);
  return 2;
}
