/*
 * Turns SIGINT, SIGTERM and SIGHUP into one shared flag. The handler does nothing but a lock-free
 * store, and the caller polls the flag through the pointer it gets; nothing here clears it again.
 */
#include <csignal>
#include <initializer_list>

#include "cli/interrupt.h"

namespace korvane::cli {

namespace {

std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void OnSignal(int) { g_interrupted.store(true, std::memory_order_relaxed); }

}  // namespace

const std::atomic<bool>* InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  return &g_interrupted;
}

}  // namespace korvane::cli
