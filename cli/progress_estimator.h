// What a conversion has done so far, estimated from ConversionProgress: rows
// written, speed and time left, for the progress bar.
#pragma once

#include <cstdint>

namespace korvane::cli {

struct ProgressSnapshot {
  int percent = 0;
  std::int64_t rowsDone = 0;
  double megabytesPerSecond = -1;  // of waveform samples; < 0 while unknown
  double secondsLeft = -1;         // < 0 while unknown
};

// Turns the job's percentages into rows, speed and time left. The job
// reports 0-10 while it loads the file and 10-100 while it writes rows.
class ProgressEstimator {
 public:
  ProgressEstimator(std::int64_t expectedRows, int sampleWidth)
      : expectedRows_(expectedRows), sampleWidth_(sampleWidth) {}

  ProgressSnapshot Update(int percent, double secondsSinceStart);

 private:
  std::int64_t expectedRows_;
  int sampleWidth_;
  double writingStartedAt_ = -1;
};

// The percentage at which the job has loaded the file and starts writing.
inline constexpr int kLoadedPercent = 10;

}  // namespace korvane::cli
