/*
 * Runs the application's InitInstance on a second thread and lets the test's thread find its
 * windows, post input to them and poll for the effects. The constructor returns once the main
 * dialog is visible, the sequence has ended or the time limit has passed, so the main dialog
 * handle can still be null. The two threads share atomics for the thread id, the result and the
 * end of the sequence. The destructor cancels what is still open and then joins the thread.
 */
#include "startup_session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "korvane_app.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(20);

struct DialogSearch {
  HWND owner;
  const std::wstring* caption;
  HWND found;
};

// Window enumeration callbacks are WINAPI functions (a lambda would have the
// wrong calling convention on 32-bit builds).
BOOL CALLBACK MatchDialog(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<DialogSearch*>(parameter);
  // "#32770" is the system's window class for dialogs. Returning TRUE continues the enumeration;
  // FALSE stops it at the first match.
  if (!IsWindowVisible(window) || ClassName(window) != L"#32770") return TRUE;
  if (search->owner != nullptr && GetWindow(window, GW_OWNER) != search->owner) return TRUE;
  if (WindowText(window) != *search->caption) return TRUE;
  search->found = window;
  return FALSE;
}

struct OwnedSearch {
  HWND owner;
  HWND found;
};

BOOL CALLBACK MatchOwnedDialog(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<OwnedSearch*>(parameter);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  // EnumWindows also passes the top-level windows of other processes, hence the process check.
  if (process != GetCurrentProcessId() || !IsWindowVisible(window) ||
      GetWindow(window, GW_OWNER) != search->owner || ClassName(window) != L"#32770") {
    return TRUE;
  }
  search->found = window;
  return FALSE;
}

}  // namespace

HWND FindOwnedDialog(HWND owner) {
  OwnedSearch search{owner, nullptr};
  EnumWindows(MatchOwnedDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  // The condition is tested before the deadline, so it runs at least once even if the thread was
  // held up.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Sleep(20);
  }
  return true;
}

HWND FindDialog(DWORD thread, HWND owner, const std::wstring& caption) {
  DialogSearch search{owner, &caption, nullptr};
  EnumThreadWindows(thread, MatchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring WindowText(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

std::wstring ClassName(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

RECT DialogUnitsToPixels(HWND dialog, int x, int y, int cx, int cy) {
  RECT rect{x, y, cx, cy};
  MapDialogRect(dialog, &rect);
  return rect;
}

RECT ChildPlacement(HWND dialog, HWND child) {
  RECT rect;
  GetWindowRect(child, &rect);
  // The RECT is converted as two points, from screen to client coordinates.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return RECT{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void PressKey(HWND window, WORD virtualKey) {
  const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
  // The low word is the repeat count, and the scan code starts at bit 16. Bits 30 and 31 mark a
  // release: with scan code 1, the press carries 0x00010001 and the release 0xC0010001.
  PostMessageW(window, WM_KEYDOWN, virtualKey, 1 | (scan << 16));
  PostMessageW(window, WM_KEYUP, virtualKey, 1 | (scan << 16) | (3u << 30));
}

HWND FocusOf(DWORD thread) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(thread, &info)) return nullptr;
  return info.hwndFocus;
}

bool MoveFocus(HWND dialog, HWND control, DWORD thread) {
  // TRUE says that wParam is a control's handle, not a direction.
  PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
  return WaitUntil([&] { return FocusOf(thread) == control || !IsWindow(dialog); }) &&
         FocusOf(thread) == control;
}

StartupSession::StartupSession() {
  thread_ = std::thread([this] {
    threadId_ = GetCurrentThreadId();
    startupResult_ = theApp.InitInstance();
    // Set after the result, so whoever sees finished_ true also reads the final startupResult_.
    finished_ = true;
  });
  WaitUntil([this] {
    if (threadId_ != 0) mainDialog_ = FindDialog(threadId_, nullptr, L"Korvane");
    return mainDialog_ != nullptr || finished_;
  });
}

bool StartupSession::WaitForEnd() {
  return WaitUntil([this] { return finished_.load(); });
}

StartupSession::~StartupSession() {
  if (!finished_ && mainDialog_ != nullptr) {
    // Owned dialogs first: the main dialog's loop can only end once the
    // About box's has, and a conversion worker must not outlive the dialog
    // it works on. A worker still converting shows its result later, so
    // answer owned dialogs until the main dialog takes input again, and let
    // the worker of a result box end.
    WaitUntil([this] {
      if (!IsWindow(mainDialog_) || IsWindowEnabled(mainDialog_)) return true;
      if (HWND owned = FindOwnedDialog(mainDialog_)) {
        const DWORD thread = GetWindowThreadProcessId(owned, nullptr);
        // Opened before the cancel is posted, because the worker may end as soon as its box
        // closes. The UI thread is left out: it is still running the main dialog, so waiting for
        // it here would stall.
        HANDLE worker = thread != threadId_ ? OpenThread(SYNCHRONIZE, FALSE, thread) : nullptr;
        PostMessageW(owned, WM_COMMAND, IDCANCEL, 0);
        if (worker != nullptr) {
          WaitForSingleObject(worker, 20000);
          CloseHandle(worker);
        }
      }
      return false;
    });
    PostMessageW(mainDialog_, WM_COMMAND, IDCANCEL, 0);
  }
  if (!WaitForEnd()) {
    // A dialog that ignores Cancel would keep the thread forever.
    std::fprintf(stderr, "the start-up sequence did not end; giving up\n");
    // _Exit need not flush streams, and it skips destructors, including that of the still joinable
    // thread.
    std::fflush(stderr);
    std::_Exit(3);
  }
  thread_.join();
}
