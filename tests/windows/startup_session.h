// Runs the program's start-up sequence (CKorvaneApp::InitInstance) on a
// thread of its own, as the process entry would, so that a test can look at
// the real dialogs from outside through the Windows API while their modal
// loops run, and press keys into them.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class StartupSession {
 public:
  // Starts the sequence and waits for the main dialog to appear.
  StartupSession();
  // Closes whatever is still open (a conversion's result box included, once
  // it comes) and waits for the sequence to end.
  ~StartupSession();
  StartupSession(const StartupSession&) = delete;
  StartupSession& operator=(const StartupSession&) = delete;

  HWND MainDialog() const { return mainDialog_; }
  DWORD UiThread() const { return threadId_; }

  // Waits until InitInstance has returned. False when it has not within
  // the limit (the test then fails; teardown still tries to close).
  bool WaitForEnd();
  BOOL StartupResult() const { return startupResult_; }

 private:
  std::thread thread_;
  std::atomic<DWORD> threadId_{0};
  std::atomic<bool> finished_{false};
  std::atomic<BOOL> startupResult_{TRUE};
  HWND mainDialog_ = nullptr;
};

// Polls condition until it holds or a generous limit passes (a hang guard,
// not a speed requirement).
bool WaitUntil(const std::function<bool()>& condition);

// A visible top-level dialog of thread whose owner is owner (null: any).
HWND FindDialog(DWORD thread, HWND owner, const std::wstring& caption);

// A visible dialog owned by owner, made by any thread of this process (the
// conversion's result box belongs to its worker thread). Null when none.
HWND FindOwnedDialog(HWND owner);

std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);

// x, y, cx, cy in dialog units to pixels, mapped as the dialog manager
// maps a template item (each value on its own).
RECT DialogUnitsToPixels(HWND dialog, int x, int y, int cx, int cy);
// A child's position and size in the dialog's client coordinates, in the
// same x, y, cx, cy form.
RECT ChildPlacement(HWND dialog, HWND child);

// Posts a key press and release to window, as the message loop would get
// them from the keyboard.
void PressKey(HWND window, WORD virtualKey);

// The thread's focus window.
HWND FocusOf(DWORD thread);

// Moves the dialog's focus to control through the dialog manager and waits
// for it to arrive. Posted messages are handled in order, so when it
// returns every message posted before it has been handled as well.
bool MoveFocus(HWND dialog, HWND control, DWORD thread);
