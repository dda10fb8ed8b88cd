/*
 * Turns console events or signals into one atomic flag that running work can poll through the
 * returned pointer; the handlers do nothing but set it.
 */
#include "cli/interrupt.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <initializer_list>
#endif

namespace korvane::cli {

namespace {

std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

#ifdef _WIN32
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    g_interrupted.store(true, std::memory_order_relaxed);
    // TRUE marks the event as handled, so the default handler, which would end the process, is not
    // run.
    return TRUE;
  }
  return FALSE;
}
#else
extern "C" void OnSignal(int) { g_interrupted.store(true, std::memory_order_relaxed); }
#endif

}  // namespace

const std::atomic<bool>* InstallInterruptHandler() {
#ifdef _WIN32
  SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
#else
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
#endif
  return &g_interrupted;
}

}  // namespace korvane::cli
