// The text of the progress bar, and the line that replaces the bar at the end.
#pragma once

#include <cstdint>
#include <string>

#include "cli/progress_estimator.h"

namespace korvane::cli {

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
