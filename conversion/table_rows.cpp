#include "conversion/table_rows.h"

#include <cstring>

#include "conversion/integer_digits.h"
#include "conversion/number_format.h"
#include "conversion/time_column.h"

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
