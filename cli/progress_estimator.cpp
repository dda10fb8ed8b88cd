/*
 * Rescales the job's percentage to the writing phase alone and derives the row count, speed and
 * time left from it.
 */
#include "cli/progress_estimator.h"

#include <algorithm>

namespace korvane::cli {

ProgressSnapshot ProgressEstimator::Update(int percent, double secondsSinceStart) {
  ProgressSnapshot snapshot;
  const int jobPercent = std::clamp(percent, 0, 100);
  if (jobPercent < kLoadedPercent) return snapshot;
  snapshot.loading = false;
  const int writtenPercent = jobPercent - kLoadedPercent;
  // A job at 55 has done 45 of the 90 writing points, so this gives 50; with 2000 expected rows,
  // rowsDone is 1000.
  snapshot.percent = writtenPercent * 100 / (100 - kLoadedPercent);
  if (expectedRows_ <= 0) return snapshot;
  // Remembers the first update at or past the loaded mark; the negative start value means not yet
  // set.
  if (writingStartedAt_ < 0) writingStartedAt_ = secondsSinceStart;

  snapshot.rowsDone = expectedRows_ * writtenPercent / (100 - kLoadedPercent);
  if (secondsSinceStart > 0) {
    snapshot.megabytesPerSecond =
        static_cast<double>(snapshot.rowsDone) * sampleWidth_ / secondsSinceStart / 1e6;
  }
  if (writtenPercent > 0) {
    const double writing = secondsSinceStart - writingStartedAt_;
    // Loading time is left out: if writing began at 2 s and the job is at 55 after 11 s, 9 * 45 /
    // 45 leaves 9 s.
    snapshot.secondsLeft = writing * (100 - jobPercent) / writtenPercent;
  }
  return snapshot;
}

}  // namespace korvane::cli
