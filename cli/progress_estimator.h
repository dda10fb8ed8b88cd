// What a conversion has done so far, estimated from ConversionProgress: rows
// written, speed and time left, for the progress bar.
#pragma once

#include <cstdint>

namespace korvane::cli {

struct ProgressSnapshot {
  int percent = 0;                 // of the rows written (0 while the file loads)
  bool loading = true;             // the job has not begun to write rows yet
  std::int64_t rowsDone = 0;       // agrees with percent
  double megabytesPerSecond = -1;  // of waveform samples; < 0 while unknown
  double secondsLeft = -1;         // < 0 while unknown
};

// Turns the job's percentages into rows, speed and time left. The job
// reports 0-10 while it loads the file and 10-100 while it writes rows; the
// snapshot's percent is that of the rows, so that it and the row count agree.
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
