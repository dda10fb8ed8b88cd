/*
 * Runs a second thread that wakes at a fixed interval, reads ConversionProgress and redraws the
 * line. Start draws before that thread exists and Finish draws after joining it, so two threads
 * never draw at once, and the estimator and the drawn length need no further locking.
 */
#include "cli/progress_bar.h"

#include <cstdio>

#include "cli/console_text.h"
#include "cli/progress_line.h"
#include "cli/terminal.h"
#include "conversion/pipeline/convert.h"

namespace korvane::cli {

namespace {

constexpr std::chrono::milliseconds kRedrawInterval{100};

}  // namespace

ProgressBar::ProgressBar(std::string name, std::int64_t expectedRows, int sampleWidth,
                         const char* counted)
    : name_(std::move(name)), counted_(counted), estimator_(expectedRows, sampleWidth) {}

ProgressBar::~ProgressBar() {
  // Destroying a joinable std::thread ends the program, so a bar left without Finish, as when an
  // exception unwinds, is stopped and erased here. After Finish there is nothing left to do.
  if (follower_.joinable()) Finish("");
}

void ProgressBar::Start() {
  start_ = std::chrono::steady_clock::now();
  columns_ = StandardErrorColumns();
  Draw(RenderProgressLine(name_, estimator_.Update(0, 0), columns_, counted_));
  follower_ = std::thread(&ProgressBar::Follow, this);
}

void ProgressBar::Finish(const std::string& finalLine) {
  {
    // Set under the mutex so that the change cannot fall between the follower's test of the flag
    // and its wait, where the notification would be lost.
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (follower_.joinable()) follower_.join();
  Draw(finalLine);
  if (!finalLine.empty()) std::fputc('\n', stderr);
  std::fflush(stderr);
  drawnLength_ = 0;
}

double ProgressBar::SecondsSinceStart() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void ProgressBar::Follow() {
  std::unique_lock<std::mutex> lock(mutex_);
  // wait_for returns false when the interval passes, which means redraw, and true once stopping_
  // is set. The mutex is released during the wait.
  while (!wake_.wait_for(lock, kRedrawInterval, [this] { return stopping_; })) {
    const int percent = ConversionProgress.load(std::memory_order_relaxed);
    Draw(RenderProgressLine(name_, estimator_.Update(percent, SecondsSinceStart()), columns_,
                            counted_));
  }
}

void ProgressBar::Draw(const std::string& line) {
  // Carriage return and blanks over the rest of the old line: works on any
  // terminal, escape sequences or not.
  std::string text = "\r" + line;
  // If the old line had 30 bytes and the new one has 20, 10 blanks cover the rest, and writing the
  // line again leaves the cursor at its end.
  if (line.size() < drawnLength_) {
    text.append(drawnLength_ - line.size(), ' ');
    text += '\r';
    text += line;
  }
  WriteText(stderr, text);
  std::fflush(stderr);
  drawnLength_ = line.size();
}

}  // namespace korvane::cli
