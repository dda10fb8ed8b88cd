// The progress bar on standard error: a thread that reads ConversionProgress
// a few times a second while the conversion runs on the calling thread, and
// redraws one terminal line in place.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "cli/progress_estimator.h"

namespace korvane::cli {

class ProgressBar {
 public:
  // expectedRows and sampleWidth come from the input's header and size;
  // expectedRows <= 0 when they could not be read. counted: what the count
  // is of ("rows", "samples").
  ProgressBar(std::string name, std::int64_t expectedRows, int sampleWidth,
              const char* counted = "rows");
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Draws the first state and starts following ConversionProgress.
  void Start();
  // Stops following and replaces the bar by finalLine (erases it when empty).
  void Finish(const std::string& finalLine);

  double SecondsSinceStart() const;

 private:
  void Follow();
  void Draw(const std::string& line);

  std::string name_;
  const char* counted_;
  ProgressEstimator estimator_;
  std::chrono::steady_clock::time_point start_;
  int columns_ = 80;
  std::size_t drawnLength_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread follower_;
};

}  // namespace korvane::cli
