#include "conversion/table_rows.h"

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
  unsigned char length;
  bool operator==(const TimeText& other) const {
    return length == other.length && std::memcmp(text, other.text, length) == 0;
  }
};

// Time values i x step are monotonic in i, and so is their printed text:
// when two rows print the same time, so does every row between them. Past
// ten million rows, seven digits no longer tell neighbouring rows apart, so
// a run of rows shares one text and is formatted once.
class TimeColumn {
 public:
  static constexpr std::int64_t kWindow = 16;

  TimeColumn(double step, std::int64_t first) : step_(step), first_(first) {}

  // Texts of rows first..first+count-1 (count <= kWindow + 1) into texts[].
  void Fill(std::int64_t count) {
    Format(0);
    if (count > 1) {
      Format(count - 1);
      Split(0, count - 1);
    }
  }
  const TimeText& operator[](std::int64_t offset) const { return texts_[offset]; }

 private:
  void Format(std::int64_t offset) {
    TimeText& t = texts_[offset];
    const double value = static_cast<double>(first_ + offset) * step_;
    t.length = static_cast<unsigned char>(FormatExponential(value, t.text) - t.text);
  }
  // Rows a and b are formatted; fill those between.
  void Split(std::int64_t a, std::int64_t b) {
    if (b - a < 2) return;
    if (texts_[a] == texts_[b]) {
      for (std::int64_t k = a + 1; k < b; ++k) texts_[k] = texts_[a];
      return;
    }
    const std::int64_t middle = a + (b - a) / 2;
    Format(middle);
    Split(a, middle);
    Split(middle, b);
  }

  double step_;
  std::int64_t first_;
  TimeText texts_[kWindow + 1];
};

}  // namespace

char* TableRowFormatter::AppendRows(std::int64_t first, std::int64_t last, char* out) const {
  for (std::int64_t i = first; i < last && i < kLabelledRows; ++i) {
    out = AppendLabelAndValue(static_cast<int>(i), out);
    out = FormatExponential(static_cast<double>(i) * quantities_.timeStep, out);
    *out++ = ',';
    out = AppendAmplitude(i, out);
    out[0] = ',';
    out[1] = '\n';
    out += 2;
  }
  std::int64_t start = first > kLabelledRows ? first : kLabelledRows;
  while (start < last) {
    const std::int64_t count =
        last - start < TimeColumn::kWindow ? last - start : TimeColumn::kWindow;
    TimeColumn times(quantities_.timeStep, start);
    times.Fill(count);
    for (std::int64_t k = 0; k < count; ++k) {
      out[0] = ',';
      out[1] = ',';
      out[2] = ',';
      std::memcpy(out + 3, times[k].text, kMaxExponentialLength);
      out += 3 + times[k].length;
      *out++ = ',';
      out = AppendAmplitude(start + k, out);
      out[0] = ',';
      out[1] = '\n';
      out += 2;
    }
    start += count;
  }
  return out;
}

}  // namespace korvane
