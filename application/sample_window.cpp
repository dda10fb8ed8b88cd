#include "application/sample_window.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace korvane::application {

namespace {

struct TimeUnit {
  const char* suffix;
  int exponent;  // the unit is 10^exponent seconds
};

// Longest first, so that "ms" is not read as "m" and "s".
constexpr TimeUnit kTimeUnits[] = {{"ms", -3}, {"us", -6}, {"ns", -9}, {"s", 0}};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool ParseIndex(const std::string& text, std::int64_t* index) {
  std::size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (at == text.size()) return false;
  for (std::size_t i = at; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
  }
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno == ERANGE) return false;
  *index = value;
  return true;
}

// number: digits with at most one '.', at least one digit, then an optional
// exponent ("e", a sign, digits). The time is read through strtod of the
// decimal with the unit's power added to its exponent, so that "1.5ms" is
// the double nearest 0.0015, as "1.5e-3" is.
bool ParseSeconds(const std::string& number, int unitExponent, double* seconds) {
  std::size_t i = 0;
  bool digits = false;
  while (i < number.size() && IsDigit(number[i])) digits = (++i, true);
  if (i < number.size() && number[i] == '.') {
    ++i;
    while (i < number.size() && IsDigit(number[i])) digits = (++i, true);
  }
  if (!digits) return false;
  const std::string mantissa = number.substr(0, i);
  long exponent = 0;
  if (i < number.size()) {
    if (number[i] != 'e' && number[i] != 'E') return false;
    std::int64_t written = 0;
    if (!ParseIndex(number.substr(i + 1), &written) || written > 100000 || written < -100000) {
      return false;
    }
    exponent = static_cast<long>(written);
  }
  const std::string decimal = mantissa + "e" + std::to_string(exponent + unitExponent);
  const double value = std::strtod(decimal.c_str(), nullptr);
  if (!std::isfinite(value)) return false;
  *seconds = value;
  return true;
}

bool EndsWith(const std::string& text, const char* suffix) {
  const std::string end(suffix);
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The first of count samples timeStep apart whose time is at or after
// seconds (count when none is): the product the writers print, so that the
// sample a time names is the one whose printed time it is.
std::int64_t FirstSampleFrom(double seconds, std::int64_t count, double timeStep) {
  const auto time = [timeStep](std::int64_t i) { return static_cast<double>(i) * timeStep; };
  const double guess = std::ceil(seconds / timeStep);
  if (!(guess < static_cast<double>(count))) return count;
  auto i = static_cast<std::int64_t>(guess > 0 ? guess : 0);
  while (i > 0 && time(i - 1) >= seconds) --i;
  while (i < count && time(i) < seconds) ++i;
  return i;
}

// A bound's place in the slice, before it is clipped to the record: an
// index may lie past either end.
std::int64_t PlaceOf(const SampleBound& bound, std::int64_t count, double timeStep,
                     std::int64_t unset) {
  switch (bound.kind) {
    case SampleBound::Kind::kUnset: return unset;
    case SampleBound::Kind::kIndex:
      if (bound.index >= 0) return bound.index;
      // Past the start it stays below 0, which the clipping makes 0.
      return bound.index < -count ? -1 : count + bound.index;
    case SampleBound::Kind::kSeconds: return FirstSampleFrom(bound.seconds, count, timeStep);
  }
  return unset;
}

}  // namespace

bool ParseSampleBound(const std::string& text, SampleBound* bound) {
  if (text.empty()) return false;
  std::int64_t index = 0;
  if (ParseIndex(text, &index)) {
    *bound = SampleBound{SampleBound::Kind::kIndex, index, 0};
    return true;
  }
  for (const TimeUnit& unit : kTimeUnits) {
    if (!EndsWith(text, unit.suffix)) continue;
    double seconds = 0;
    const std::string number = text.substr(0, text.size() - std::string(unit.suffix).size());
    if (!ParseSeconds(number, unit.exponent, &seconds)) return false;
    *bound = SampleBound{SampleBound::Kind::kSeconds, 0, seconds};
    return true;
  }
  return false;
}

WindowProblem ResolveSampleWindow(const SampleWindow& window, std::int64_t sampleCount,
                                  double timeStep, WindowRange* range) {
  const bool timed = window.start.kind == SampleBound::Kind::kSeconds ||
                     window.stop.kind == SampleBound::Kind::kSeconds;
  if (timed && !(std::isfinite(timeStep) && timeStep > 0)) return WindowProblem::kNoTimeStep;
  const std::int64_t start = PlaceOf(window.start, sampleCount, timeStep, 0);
  const std::int64_t stop = PlaceOf(window.stop, sampleCount, timeStep, sampleCount);
  const std::int64_t first = start < 0 ? 0 : start > sampleCount ? sampleCount : start;
  const std::int64_t end = stop > sampleCount ? sampleCount : stop;
  *range = WindowRange{first, end > first ? end - first : 0};
  if (start >= sampleCount || stop <= 0) return WindowProblem::kOutside;
  if (end <= first) return WindowProblem::kEmpty;
  return WindowProblem::kNone;
}

WindowProblem ApplySampleWindow(const SampleWindow& window, WaveRecord* record) {
  if (!window.isSet()) return WindowProblem::kNone;
  WindowRange range;
  const WindowProblem problem =
      ResolveSampleWindow(window, record->samples.count, record->quantities.timeStep, &range);
  if (problem == WindowProblem::kNone) *record = WindowOfRecord(*record, range.first, range.count);
  return problem;
}

}  // namespace korvane::application
