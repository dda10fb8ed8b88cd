// Where a conversion says how far it is: a percentage from 0 to 100 that
// whoever shows progress (the dialog's bar, the command line's) follows.
// Every writer reports through one of these, handed to it in the options,
// with the same arithmetic.
#pragma once

#include <atomic>
#include <cstdint>

// Percentage of the running conversion, 0 to 100. Stored by the conversion
// thread, loaded by whoever shows progress; relaxed loads and stores suffice.
extern std::atomic<int> ConversionProgress;

namespace korvane {

// The job reports 0 to 10 while it loads the input; the writer then moves
// it from 10 to 100 as its work goes out, and stores 100 when its output is
// complete.
class ProgressSink {
 public:
  // A writer that runs in a module has its own copy of the conversion core:
  // the sink it is handed still points at the program's counter.
  ProgressSink() : percent_(&ConversionProgress) {}
  explicit ProgressSink(std::atomic<int>* percent) : percent_(percent) {}

  void Report(int percent) const { percent_->store(percent, std::memory_order_relaxed); }

  // After done of total units of the writer's work: 10 + floor(90 x done /
  // total), in 64-bit integers, as the legacy table counts its rows.
  void Advance(std::int64_t done, std::int64_t total) const {
    if (total > 0) Report(static_cast<int>(10 + 90 * done / total));
  }

  void Finish() const { Report(100); }

 private:
  std::atomic<int>* percent_;
};

}  // namespace korvane
