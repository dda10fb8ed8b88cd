/*
 * Turns console control events into a flag the caller polls. Windows runs the handler on a
 * separate thread, hence the atomic.
 */
#include <windows.h>

#include "cli/interrupt.h"

namespace korvane::cli {

namespace {

std::atomic<bool> g_interrupted{false};

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    g_interrupted.store(true, std::memory_order_relaxed);
    // TRUE stops the default handler, which would end the process.
    return TRUE;
  }
  return FALSE;
}

}  // namespace

const std::atomic<bool>* InstallInterruptHandler() {
  SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
  return &g_interrupted;
}

}  // namespace korvane::cli
