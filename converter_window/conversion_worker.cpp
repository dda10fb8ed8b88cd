/*
 * Runs a list of conversions on one thread and reports to the window by posted messages. Outcomes
 * travel through finished_, guarded by finishedLock_, while the flags and the percent are atomics.
 * Each outcome is stored before its message is posted, so the window finds it there.
 */
#include "conversion_worker.h"

#include <utility>

namespace korvane::converter_window {

bool ConversionWorker::Start(std::vector<WorkItem> items) {
  if (running_.load()) return false;
  if (thread_.joinable()) thread_.join();  // the run before, which has ended
  cancel_.store(false);
  percent_.store(0);
  running_.store(true);
  thread_ = std::thread(&ConversionWorker::Run, this, std::move(items));
  return true;
}

void ConversionWorker::Stop() {
  Cancel();
  if (thread_.joinable()) thread_.join();
}

std::vector<FinishedItem> ConversionWorker::TakeFinished() {
  std::lock_guard<std::mutex> lock(finishedLock_);
  return std::exchange(finished_, {});
}

void ConversionWorker::Run(std::vector<WorkItem> items) {
  for (WorkItem& item : items) {
    if (cancel_.load()) break;
    percent_.store(0);
    PostMessageW(window_, kFileStartedMessage, static_cast<WPARAM>(item.row), 0);
    item.job.cancel = &cancel_;
    item.job.progress = &percent_;
    FinishedItem finished{item.row, Convert(item.job)};
    {
      std::lock_guard<std::mutex> lock(finishedLock_);
      finished_.push_back(std::move(finished));
    }
    PostMessageW(window_, kFileFinishedMessage, 0, 0);
  }
  // Cleared before the last post, so the window can start a new run while handling that message;
  // Start joins this thread first.
  running_.store(false);
  PostMessageW(window_, kRunEndedMessage, 0, 0);
}

}  // namespace korvane::converter_window
