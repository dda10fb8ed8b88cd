/*
 * Writes the rows of a table as text into a buffer the caller provides. Each append method takes
 * the write position and returns the one just past its last byte, so calls chain; the caller must
 * supply the room, and no terminating null is written. The constructor prepares what the rows
 * share, including, for long 16-bit tables, the text of every possible amplitude. AppendRows
 * splits its range into labelled and plain rows, and looks for runs of plain rows whose printed
 * time is the same, so that one text serves the whole run.
 */
#include "conversion/table_rows.h"

#include <cstring>

#include "conversion/number_format.h"
#include "conversion/time_column.h"
#include "conversion/wave_record.h"

namespace korvane {

namespace {

char* AppendText(const char* text, char* out) {
  const std::size_t length = std::strlen(text);
  std::memcpy(out, text, length);
  return out + length;
}

// Below this many rows, formatting each amplitude directly is cheaper than
// building the text of all 65536 possible 16-bit ones, or a cache of 32-bit
// ones.
constexpr std::int64_t kAmplitudeCacheThreshold = 65536;

// A row past the labelled ones starts with three empty fields.
char* AppendPlainRowStart(char* out) {
  // The three separators leave the label, value and blank columns empty, so the time that follows
  // lands in the fourth column, under "time" in the title row.
  out[0] = ',';
  out[1] = ',';
  out[2] = ',';
  return out + 3;
}

}  // namespace

TableRowFormatter::TableRowFormatter(const DerivedQuantities& quantities,
                                     const unsigned char* samples, std::int64_t rowCount,
                                     const LocalDateTime& now)
    : quantities_(quantities),
      labelledRows_(DescribeLabelledRows(quantities)),
      samples_(samples),
      rowCount_(rowCount),
      now_(now),
      amplitudeCaches_(quantities.sampleWidth == 4 && rowCount >= kAmplitudeCacheThreshold) {
  if (quantities_.sampleWidth == 2 && rowCount_ >= kAmplitudeCacheThreshold) {
    amplitudeTexts_.resize(65536 * kCachedTextStride);
    for (int sample = -32768; sample <= 32767; ++sample) {
      // Adding 32768 turns the signed sample into a slot number from 0: sample -32768 takes slot
      // 0, and sample 0 takes slot 32768, which starts at byte 524288. AppendAmplitude must index
      // the same way.
      char* slot = &amplitudeTexts_[static_cast<std::size_t>(sample + 32768) * kCachedTextStride];
      char* end = FormatExponential(
          AmplitudeOf16(static_cast<std::int16_t>(sample), quantities_.amplitudeStep), slot + 1);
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
  const LabelledRow& labelled = labelledRows_[static_cast<std::size_t>(row)];
  out = AppendText(labelled.label, out);
  *out++ = ',';
  // now_ was fixed at construction, so blocks formatted at different moments still agree on the
  // time.
  out = AppendLabelledValue(labelled, now_, out);
  *out++ = ',';
  *out++ = ',';
  return out;
}

char* TableRowFormatter::AppendAmplitude(const unsigned char* samples, std::int64_t index,
                                         AmplitudeTextCache* cache, char* out) const {
  if (quantities_.sampleWidth == 4) {
    const double step = quantities_.amplitudeStep;
    const auto format = [step](std::int32_t sample, char* at) {
      return FormatExponential(AmplitudeOf32(sample, step), at);
    };
    const std::int32_t sample = Sample32At(samples, index);
    // A slot copy ends at most two bytes past a 14-character text: the
    // row's closing ",\n" covers them.
    static_assert(AmplitudeTextCache::kCopyLength <= kMaxExponentialLength + 2,
                  "a slot copy overruns its row");
    return cache != nullptr ? cache->Append(sample, out, format) : format(sample, out);
  }
  const std::int16_t sample = Sample16At(samples, index);
  // An empty table means the constructor found too few rows to build it, so the amplitude is
  // formatted directly.
  if (amplitudeTexts_.empty()) {
    return FormatExponential(AmplitudeOf16(sample, quantities_.amplitudeStep), out);
  }
  const char* slot = &amplitudeTexts_[static_cast<std::size_t>(sample + 32768) * kCachedTextStride];
  std::memcpy(out, slot + 1, kCachedTextStride - 1);
  return out + slot[0];
}

char* TableRowFormatter::AppendAmplitudeAndEnd(const unsigned char* samples, std::int64_t index,
                                               AmplitudeTextCache* cache, char* out) const {
  *out++ = ',';
  out = AppendAmplitude(samples, index, cache, out);
  // These two bytes must come after the amplitude, because a copied slot can leave spare bytes
  // here for them to overwrite.
  out[0] = ',';
  out[1] = '\n';
  return out + 2;
}

char* TableRowFormatter::AppendRows(std::int64_t first, std::int64_t last, char* out) const {
  return AppendRows(first, last, samples_ + first * quantities_.sampleWidth, out);
}

char* TableRowFormatter::AppendRows(std::int64_t first, std::int64_t last,
                                    const unsigned char* samples, char* out) const {
  const AmplitudeTextCachePool::Lease lease = amplitudeCaches_.Borrow();
  AmplitudeTextCache* const cache = lease.cache();
  // The row number i selects the label and the time, while i - first selects the sample, as
  // samples begins at row first. For rows 10 to 19, rows 10 and 11 are labelled here, and plain
  // row 12 below reads sample 2.
  for (std::int64_t i = first; i < last && i < kLabelledRows; ++i) {
    out = AppendLabelAndValue(static_cast<int>(i), out);
    out = FormatExponential(static_cast<double>(i) * quantities_.timeStep, out);
    out = AppendAmplitudeAndEnd(samples, i - first, cache, out);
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
        out = AppendAmplitudeAndEnd(samples, row - first, cache, out);
      }
      continue;
    }
    TimeText text = times.At(row);
    while (row < until) {
      TimeText next;
      // The search stops at until, so both branches leave row there and the outer loop asks again
      // for the next stretch. next is filled only when the run ends earlier.
      const std::int64_t runEnd = times.RunEnd(row, text, until, &next);
      for (; row < runEnd; ++row) {
        out = AppendPlainRowStart(out);
        // The whole fixed-size buffer is copied, but the position advances by text.length only;
        // the amplitude's leading comma and text overwrite the rest.
        std::memcpy(out, text.text, kMaxExponentialLength);
        out = AppendAmplitudeAndEnd(samples, row - first, cache, out + text.length);
      }
      if (row < until) text = next;
    }
  }
  return out;
}

}  // namespace korvane
