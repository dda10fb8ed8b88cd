// Converts the files of one run, one after the other, on a thread of its
// own, so the window stays responsive. The window is told by posted
// messages; it reads the running file's percent when it likes, and takes
// each finished file's outcome from here.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "conversion_call.h"

namespace korvane::converter_window {

// Posted to the window: wParam the row that started.
constexpr UINT kFileStartedMessage = WM_APP + 1;
// Posted to the window when outcomes wait in TakeFinished.
constexpr UINT kFileFinishedMessage = WM_APP + 2;
// Posted once the run has ended, every file done or the run cancelled.
constexpr UINT kRunEndedMessage = WM_APP + 3;

struct WorkItem {
  int row = 0;
  ConversionJob job;  // its cancel and progress are the worker's own
};

struct FinishedItem {
  int row = 0;
  ConversionOutcome outcome;
};

class ConversionWorker {
 public:
  explicit ConversionWorker(HWND window) : window_(window) {}
  ~ConversionWorker() { Stop(); }
  ConversionWorker(const ConversionWorker&) = delete;
  ConversionWorker& operator=(const ConversionWorker&) = delete;

  // Starts a run of items, in order; false while one is running.
  bool Start(std::vector<WorkItem> items);
  bool running() const { return running_.load(); }
  // The running file stops before its next block, its output as it was,
  // and the files after it are not started.
  void Cancel() { cancel_.store(true); }
  // Cancels and waits for the thread.
  void Stop();
  int percent() const { return percent_.load(std::memory_order_relaxed); }

  std::vector<FinishedItem> TakeFinished();

 private:
  void Run(std::vector<WorkItem> items);

  HWND window_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> cancel_{false};
  std::atomic<int> percent_{0};
  std::mutex finishedLock_;
  std::vector<FinishedItem> finished_;
};

}  // namespace korvane::converter_window
