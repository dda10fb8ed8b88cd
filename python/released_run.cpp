#include "python/released_run.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvane::python {

namespace {

// Short enough that Ctrl-C and the progress callback answer at once, long
// enough that the waiting costs nothing beside the work.
constexpr std::chrono::milliseconds kSlice{20};

class Finished {
 public:
  void Set() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
  }
  // True once set; waits at most kSlice for it.
  bool WaitSlice() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kSlice, [this] { return done_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
};

}  // namespace

void RunReleasingGil(const std::function<void(const std::atomic<bool>* cancel)>& work,
                     const std::function<void()>& everySlice) {
  std::atomic<bool> cancel{false};
  Finished finished;
  std::thread worker;
  {
    pybind11::gil_scoped_release released;
    worker = std::thread([&] {
      work(&cancel);
      finished.Set();
    });
  }
  bool done = false;
  try {
    while (!done) {
      {
        pybind11::gil_scoped_release released;
        done = finished.WaitSlice();
      }
      // Also after the last slice, so that the callback sees the end.
      if (PyErr_CheckSignals() != 0) throw pybind11::error_already_set();
      everySlice();
    }
  } catch (...) {
    cancel.store(true, std::memory_order_relaxed);
    pybind11::gil_scoped_release released;
    worker.join();
    throw;
  }
  pybind11::gil_scoped_release released;
  worker.join();
}

}  // namespace korvane::python
