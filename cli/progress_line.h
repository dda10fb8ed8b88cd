// The text of the progress bar, and the line that replaces the bar at the end.
#pragma once

#include <cstdint>
#include <string>

#include "cli/progress_estimator.h"

namespace korvane::cli {

// "cap1.wfm [#######-------]  42%  56.4M rows  312.5 MB/s  0:07 left", made
// to fit in columns - 1 characters so the terminal never wraps it: the name
// shortened, and in a narrow one the speed, then the time left, left out.
// counted: what the count is of ("rows", "samples").
std::string RenderProgressLine(const std::string& name, const ProgressSnapshot& snapshot,
                               int columns, const char* counted = "rows");

// What the line at the end counts: count rows or samples ("row", "sample"),
// and the samples that count rows summarise (0: none).
struct FinishedCount {
  std::int64_t count = 0;
  const char* counted = "row";
  std::int64_t summarisedSamples = 0;
};

// "cap1.wfm -> cap1.csv: 2000 rows, 55.3 kB in 0.01 s",
// "cap1.wfm -> cap1.npz: 2000 samples, 10.2 kB in 0.01 s",
// "cap1.wfm -> cap1.xlsx: 1048575 rows summarising 134217728 samples, ..."
std::string RenderFinishedLine(const std::string& input, const std::string& output,
                               const FinishedCount& count, std::int64_t bytesWritten,
                               double seconds);

// 950 -> "950", 12345 -> "12.3k", 56400000 -> "56.4M".
std::string CompactCount(std::int64_t count);

}  // namespace korvane::cli
