// The text of the progress bar: what a conversion has done so far, estimated
// from ConversionProgress, and the line that replaces the bar at the end.
#pragma once

#include <cstdint>
#include <string>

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

// "cap1.wfm [#######-------]  42%  56.4M rows  312.5 MB/s  0:07 left", cut to
// fit in columns - 1 characters so the terminal never wraps it.
std::string RenderProgressLine(const std::string& name, const ProgressSnapshot& snapshot,
                               int columns);

// "cap1.wfm -> cap1.csv: 2000 rows, 55.3 kB in 0.01 s"
std::string RenderFinishedLine(const std::string& input, const std::string& output,
                               std::int64_t rows, std::int64_t bytesWritten, double seconds);

// 950 -> "950", 12345 -> "12.3k", 56400000 -> "56.4M".
std::string CompactCount(std::int64_t count);

}  // namespace korvane::cli
