/*
 * Scales the percentage past the loading phase to rows and extrapolates the time left from the
 * pace of writing so far.
 */
#include "cli/progress_estimator.h"

#include <algorithm>

namespace korvane::cli {

ProgressSnapshot ProgressEstimator::Update(int percent, double secondsSinceStart) {
  ProgressSnapshot snapshot;
  snapshot.percent = std::clamp(percent, 0, 100);
  if (snapshot.percent < kLoadedPercent || expectedRows_ <= 0) return snapshot;
  // Remembers the first update at or past 10 percent, so loading time does not distort the time
  // left.
  if (writingStartedAt_ < 0) writingStartedAt_ = secondsSinceStart;

  const int writtenPercent = snapshot.percent - kLoadedPercent;
  // At 55 percent with 2000 rows expected, 2000 x 45 / 90 gives 1000.
  snapshot.rowsDone = expectedRows_ * writtenPercent / (100 - kLoadedPercent);
  if (secondsSinceStart > 0) {
    snapshot.megabytesPerSecond =
        static_cast<double>(snapshot.rowsDone) * sampleWidth_ / secondsSinceStart / 1e6;
  }
  if (writtenPercent > 0) {
    const double writing = secondsSinceStart - writingStartedAt_;
    snapshot.secondsLeft = writing * (100 - snapshot.percent) / writtenPercent;
  }
  return snapshot;
}

}  // namespace korvane::cli
