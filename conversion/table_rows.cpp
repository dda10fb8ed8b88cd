#include "conversion/table_rows.h"

#include <cmath>
#include <cstring>

#include "conversion/number_format.h"

namespace korvane {

namespace {

char* AppendText(const char* text, char* out) {
  const std::size_t length = std::strlen(text);
  std::memcpy(out, text, length);
  return out + length;
}

std::int16_t Sample16At(const unsigned char* samples, std::int64_t index) {
  const unsigned char* p = samples + 2 * index;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

std::int32_t Sample32At(const unsigned char* samples, std::int64_t index) {
  const unsigned char* p = samples + 4 * index;
  return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                   std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
}

constexpr const char* kRowLabels[TableRowFormatter::kLabelledRows] = {
    "GenTime",          "FileName",        "Record Length",  "Sample Interval",
    "Trigger Time",     "Source",          "Vertical Units", "Vertical Scale",
    "Vertical Offset",  "Horizontal Units", "Horizontal Scale", "Probe Atten",
};

// Below this many rows, formatting each amplitude directly is cheaper than
// building the text of all 65536 possible ones.
constexpr std::int64_t kAmplitudeCacheThreshold = 65536;

// A row past the labelled ones starts with three empty fields.
char* AppendPlainRowStart(char* out) {
  out[0] = ',';
  out[1] = ',';
  out[2] = ',';
  return out + 3;
}

}  // namespace

char* AppendPaddedInt(int value, int width, char* out) {
  char digits[16];
  int count = 0;
  // Work on the magnitude as unsigned so INT_MIN is safe.
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value)
                                 : static_cast<unsigned>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) {
    *out++ = '-';
    --width;
  }
  for (int pad = width - count; pad > 0; --pad) *out++ = '0';
  while (count > 0) *out++ = digits[--count];
  return out;
}

TableRowFormatter::TableRowFormatter(const DerivedQuantities& quantities,
                                     const unsigned char* samples,
                                     std::int64_t rowCount, const LocalDateTime& now)
    : quantities_(quantities), samples_(samples), rowCount_(rowCount), now_(now) {
  if (quantities_.sampleWidth == 2 && rowCount_ >= kAmplitudeCacheThreshold) {
    amplitudeTexts_.resize(65536 * kCachedTextStride);
    for (int sample = -32768; sample <= 32767; ++sample) {
      char* slot = &amplitudeTexts_[static_cast<std::size_t>(sample + 32768) * kCachedTextStride];
      char* end = FormatExponential(
          AmplitudeOf16(static_cast<std::int16_t>(sample), quantities_.ampStep), slot + 1);
      slot[0] = static_cast<char>(end - (slot + 1));
    }
  }
}

char* TableRowFormatter::AppendTitleRow(char* out) const {
  out = AppendText("ProID,Info,,time,", out);
  out = AppendText(quantities_.columnTitle, out);
  return AppendText(",\n", out);
}

char* TableRowFormatter::AppendLabelAndValue(int row, char* out) const {
  out = AppendText(kRowLabels[row], out);
  *out++ = ',';
  const DerivedQuantities& q = quantities_;
  switch (row) {
    case 0:
      out = AppendPaddedInt(now_.year, 4, out);
      *out++ = '-';
      out = AppendPaddedInt(now_.month, 2, out);
      *out++ = '-';
      out = AppendPaddedInt(now_.day, 2, out);
      *out++ = ' ';
      out = AppendPaddedInt(now_.hour, 2, out);
      *out++ = ':';
      out = AppendPaddedInt(now_.minute, 2, out);
      break;
    case 1:
      break;  // the file-name field has always been empty
    case 2:
      out = AppendText(" Points", FormatFixed(static_cast<double>(q.recordLengthF), out));
      break;
    case 3:
      out = AppendText(" s", FormatExponential(static_cast<double>(q.sampleInterval), out));
      break;
    case 4:
      out = AppendText(" S", FormatExponential(static_cast<double>(q.triggerSeconds), out));
      break;
    case 5:
      out = AppendText(q.sourceName, out);
      break;
    case 6:
      out = AppendText("/grid", AppendText(q.unit, out));
      break;
    case 7:
      out = FormatExponential(q.verticalScaleOut, out);
      break;
    case 8:
      out = FormatExponential(static_cast<double>(q.verticalOffsetF), out);
      break;
    case 9:
      out = AppendText("s/grid", out);
      break;
    case 10:
      out = FormatExponential(q.horizontalScale, out);
      break;
    default:
      out = FormatExponential(static_cast<double>(q.probeAtten), out);
      break;
  }
  *out++ = ',';
  *out++ = ',';
  return out;
}

char* TableRowFormatter::AppendAmplitude(std::int64_t index, char* out) const {
  if (quantities_.sampleWidth == 4) {
    return FormatExponential(AmplitudeOf32(Sample32At(samples_, index), quantities_.ampStep), out);
  }
  const std::int16_t sample = Sample16At(samples_, index);
  if (amplitudeTexts_.empty()) {
    return FormatExponential(AmplitudeOf16(sample, quantities_.ampStep), out);
  }
  const char* slot = &amplitudeTexts_[static_cast<std::size_t>(sample + 32768) * kCachedTextStride];
  std::memcpy(out, slot + 1, kCachedTextStride - 1);
  return out + slot[0];
}

namespace {

// The "%e" text of one time value, with its length.
struct TimeText {
  char text[kMaxExponentialLength];
  unsigned char length = 0;
  bool operator==(const TimeText& other) const {
    return length == other.length && std::memcmp(text, other.text, length) == 0;
  }
  bool operator!=(const TimeText& other) const { return !(*this == other); }
};

// The time column, i x step. Its values are monotonic in i, and so is their
// printed text: when two rows print the same time, so does every row between
// them. Past ten million rows, seven digits no longer tell neighbouring rows
// apart, so a run of rows shares one text. The end of a run is predicted from
// the text's rounding boundary and then confirmed by formatting the rows on
// both sides of it (binary search when the guess was wrong), so every row
// still prints exactly its own value.
class TimeColumn {
 public:
  explicit TimeColumn(double step)
      : step_(step), predictable_(std::isfinite(step) && step != 0.0) {}

  TimeText At(std::int64_t row) const {
    TimeText t;
    const double value = static_cast<double>(row) * step_;
    t.length = static_cast<unsigned char>(FormatExponential(value, t.text) - t.text);
    return t;
  }

  // Whether rows from `row` on share their texts in runs long enough to be
  // worth finding, and up to which row (the end of the value's decade) that
  // answer holds. Only speed depends on it: each row prints its own value
  // either way.
  bool RunsWorthFinding(std::int64_t row, std::int64_t last, std::int64_t* until) const {
    *until = last;
    if (!predictable_) return false;
    const double magnitude = static_cast<double>(row) * std::fabs(step_);
    if (!(magnitude > 0.0) || !std::isfinite(magnitude)) return false;
    const double decade = std::floor(std::log10(magnitude));
    const double decadeEnd = std::ceil(std::pow(10.0, decade + 1.0) / std::fabs(step_));
    if (decadeEnd < static_cast<double>(last)) {
      *until = decadeEnd > static_cast<double>(row) ? static_cast<std::int64_t>(decadeEnd) : row + 1;
    }
    // A text stands for 10^(decade - 6) of time: so many rows at most share it.
    return std::pow(10.0, decade - 6.0) >= kShortestRunWorthFinding * std::fabs(step_);
  }

  // The first row after `row` (whose text is `text`) that prints differently,
  // or `last`; *next receives that row's text when it is below `last`.
  std::int64_t RunEnd(std::int64_t row, const TimeText& text, std::int64_t last,
                      TimeText* next) const {
    if (row + 1 >= last) return last;
    std::int64_t guess = predictable_ ? PredictRunEnd(row, text) : row + 1;
    if (guess <= row) guess = row + 1;
    if (guess >= last) {
      if (At(last - 1) == text) return last;
      return FirstDifferent(row, last - 1, text, next);
    }
    const TimeText atGuess = At(guess);
    if (atGuess == text) {
      // Guessed too early: walk on until the text changes.
      for (std::int64_t r = guess + 1; r < last; ++r) {
        *next = At(r);
        if (*next != text) return r;
      }
      return last;
    }
    if (guess == row + 1 || At(guess - 1) == text) {
      *next = atGuess;
      return guess;
    }
    return FirstDifferent(row, guess - 1, text, next);
  }

 private:
  // Binary search in (same, different]: text(same) == text, text(different)
  // differs; returns the first differing row.
  std::int64_t FirstDifferent(std::int64_t same, std::int64_t different, const TimeText& text,
                              TimeText* next) const {
    *next = At(different);
    while (different - same > 1) {
      const std::int64_t middle = same + (different - same) / 2;
      const TimeText atMiddle = At(middle);
      if (atMiddle == text) {
        same = middle;
      } else {
        different = middle;
        *next = atMiddle;
      }
    }
    return different;
  }

  // The row where |value| first reaches the next seven-digit rounding
  // boundary above `text`: (digits + 0.5) x 10^(exponent - 6).
  std::int64_t PredictRunEnd(std::int64_t row, const TimeText& text) const {
    const char* p = text.text[0] == '-' ? text.text + 1 : text.text;
    if (p[1] != '.') return row + 1;  // a non-finite marker
    const int exponent = (p[10] - '0') * 100 + (p[11] - '0') * 10 + (p[12] - '0');
    const int scale = (p[9] == '-' ? -exponent : exponent) - 6;
    std::int64_t digits = p[0] - '0';
    for (int k = 2; k < 8; ++k) digits = digits * 10 + (p[k] - '0');
    const double boundary = (static_cast<double>(digits) + 0.5) * PowerOfTen(scale);
    const double rows = std::ceil(boundary / std::fabs(step_));
    if (!(rows < 9.0e18)) return row + 1;
    return static_cast<std::int64_t>(rows);
  }

  double PowerOfTen(int scale) const {
    if (scale != cachedScale_) {  // changes once a decade: spare the pow
      cachedScale_ = scale;
      cachedPower_ = std::pow(10.0, scale);
    }
    return cachedPower_;
  }

  static constexpr double kShortestRunWorthFinding = 8.0;

  double step_;
  bool predictable_;
  mutable int cachedScale_ = 1 << 30;
  mutable double cachedPower_ = 0;
};

}  // namespace

char* TableRowFormatter::AppendAmplitudeAndEnd(std::int64_t row, char* out) const {
  *out++ = ',';
  out = AppendAmplitude(row, out);
  out[0] = ',';
  out[1] = '\n';
  return out + 2;
}

char* TableRowFormatter::AppendRows(std::int64_t first, std::int64_t last, char* out) const {
  for (std::int64_t i = first; i < last && i < kLabelledRows; ++i) {
    out = AppendLabelAndValue(static_cast<int>(i), out);
    out = FormatExponential(static_cast<double>(i) * quantities_.timeStep, out);
    out = AppendAmplitudeAndEnd(i, out);
  }
  const TimeColumn times(quantities_.timeStep);
  std::int64_t row = first > kLabelledRows ? first : kLabelledRows;
  while (row < last) {
    std::int64_t until;
    if (!times.RunsWorthFinding(row, last, &until)) {
      // Neighbouring rows mostly differ: format each one in place.
      for (; row < until; ++row) {
        out = AppendPlainRowStart(out);
        out = FormatExponential(static_cast<double>(row) * quantities_.timeStep, out);
        out = AppendAmplitudeAndEnd(row, out);
      }
      continue;
    }
    TimeText text = times.At(row);
    while (row < until) {
      TimeText next;
      const std::int64_t runEnd = times.RunEnd(row, text, until, &next);
      for (; row < runEnd; ++row) {
        out = AppendPlainRowStart(out);
        std::memcpy(out, text.text, kMaxExponentialLength);
        out = AppendAmplitudeAndEnd(row, out + text.length);
      }
      if (row < until) text = next;
    }
  }
  return out;
}

}  // namespace korvane
