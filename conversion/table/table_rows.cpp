/*
 * Turns samples into the bytes of a table, appended to a caller's buffer through an `out` pointer
 * that each helper returns advanced. The constructor decides how amplitude texts will be made,
 * from sample width, table length and the presence of batches. AppendRows then writes the labelled
 * rows in its range and cuts the rest into stretches of times, handing each to
 * AppendBatchedPlainRows or AppendPlainRows. Both finish a row in full through
 * AppendAmplitudeAndEnd, and a zero digit word tells them that a text must be formatted from its
 * value. Nothing here checks the room left in the buffer.
 */
#include "conversion/table/table_rows.h"

#include <cmath>
#include <cstring>
#include <string>

#include "conversion/input/wave_record.h"
#include "conversion/number_text/exponential_batches.h"
#include "conversion/number_text/number_format.h"
#include "conversion/table/time_column.h"

namespace korvane {

namespace {

// Shared by AppendTitleRow and BeginsWithTitleRow, so the row that is written and the row that is
// recognised cannot drift apart.
constexpr char kTitleRowStart[] = "ProID,Info,,time,";

// The terminating null is not copied, so the next field starts right at the returned pointer.
char* AppendText(const char* text, char* out) {
  const std::size_t length = std::strlen(text);
  std::memcpy(out, text, length);
  return out + length;
}

// The batches count rows in doubles, exact below 2^53.
constexpr std::int64_t kRowsExactInDoubles = std::int64_t{1} << 53;

// A row past the labelled ones starts with three empty fields.
char* AppendPlainRowStart(char* out) {
  out[0] = ',';
  out[1] = ',';
  out[2] = ',';
  return out + 3;
}

}  // namespace

// The texts of a batch of 32-bit amplitudes, made at once.
struct TableRowFormatter::AmplitudeBatch {
  std::int64_t firstIndex;  // the sample index of digits[0]
  std::uint64_t digits[kExponentialBatchSize];
  std::uint64_t exponents[kExponentialBatchSize];
};

// Only the pointer to the samples is kept, so they must outlive the calls that read them. The
// caches serve long 32-bit tables without batches; long 16-bit tables get their texts built below,
// and short ones leave amplitudeTexts_ empty, which AppendAmplitude takes as the sign to format
// directly.
TableRowFormatter::TableRowFormatter(const DerivedQuantities& quantities,
                                     const unsigned char* samples, std::int64_t rowCount,
                                     const LocalDateTime& now, const ExponentialBatches* batches)
    : quantities_(quantities),
      labelledRows_(DescribeLabelledRows(quantities)),
      samples_(samples),
      rowCount_(rowCount),
      now_(now),
      batches_(batches),
      amplitudeCaches_(quantities.sampleWidth == 4 && batches == nullptr &&
                       rowCount >= kAmplitudeCacheThreshold) {
  if (quantities_.sampleWidth == 2 && rowCount_ >= kAmplitudeCacheThreshold) {
    amplitudeTexts_.Build(quantities_.amplitudeStep, [](double amplitude, char* out) {
      return FormatExponential(amplitude, out);
    });
    if (batches_ != nullptr) {
      amplitudeWords16_.assign(2 * 65536, 0);
      for (int sample = -32768; sample <= 32767; ++sample) {
        const std::int16_t value = static_cast<std::int16_t>(sample);
        // Shifts the signed sample to a slot from 0: -32768 uses words 0 and 1, sample 0 uses
        // words 65536 and 65537, and 32767 uses the last two. AppendBatchedPlainRows must apply
        // the same shift.
        const std::size_t k = static_cast<std::size_t>(sample + 32768);
        format_detail::SplitQuickText(amplitudeTexts_.Text(value), amplitudeTexts_.Length(value),
                                      &amplitudeWords16_[2 * k], &amplitudeWords16_[2 * k + 1]);
      }
    }
  }
}

bool BeginsWithTitleRow(const char* text, std::size_t size) {
  const std::string start = kTitleRowStart;
  for (const char* columnTitle : {kVoltageColumnTitle, kCurrentColumnTitle}) {
    const std::string row = start + columnTitle + ",\n";
    // The size test comes first so that memcmp never reads past a short text; a title row cut off
    // midway does not count.
    if (size >= row.size() && std::memcmp(text, row.data(), row.size()) == 0) return true;
  }
  return false;
}

char* TableRowFormatter::AppendTitleRow(char* out) const {
  out = AppendText(kTitleRowStart, out);
  out = AppendText(quantities_.columnTitle, out);
  return AppendText(",\n", out);
}

// Writes label, value and the empty third field, and stops where the time belongs, which
// AppendRows adds next.
char* TableRowFormatter::AppendLabelAndValue(int row, char* out) const {
  const LabelledRow& labelled = labelledRows_[static_cast<std::size_t>(row)];
  out = AppendText(labelled.label, out);
  *out++ = ',';
  out = AppendLabelledValue(labelled, now_, out);
  *out++ = ',';
  *out++ = ',';
  return out;
}

inline char* TableRowFormatter::AppendAmplitude(const AmplitudeSource& source, std::int64_t index,
                                                char* out) const {
  if (quantities_.sampleWidth == 4) {
    const double step = quantities_.amplitudeStep;
    const auto format = [step](std::int32_t sample, char* at) {
      return FormatExponential(AmplitudeOf32(sample, step), at);
    };
    if (source.batch != nullptr) {
      // The batch's arrays count from its own first row: with firstIndex 4096, sample 4100 is
      // entry 4.
      const std::size_t k = static_cast<std::size_t>(index - source.batch->firstIndex);
      const std::uint64_t digits = source.batch->digits[k];
      // Zero means the batch made no text for this sample, so it is read again and formatted in
      // full.
      if (digits == 0) return format(Sample32At(source.samples, index), out);
      return format_detail::AppendQuickText(digits, source.batch->exponents[k], out);
    }
    const std::int32_t sample = Sample32At(source.samples, index);
    // A slot copy ends at most two bytes past a 14-character text: the
    // row's closing ",\n" covers them.
    static_assert(AmplitudeTextCache::kCopyLength <= kMaxExponentialLength + 2,
                  "a slot copy overruns its row");
    return source.cache != nullptr ? source.cache->Append(sample, out, format)
                                   : format(sample, out);
  }
  const std::int16_t sample = Sample16At(source.samples, index);
  if (amplitudeTexts_.empty()) {
    return FormatExponential(AmplitudeOf16(sample, quantities_.amplitudeStep), out);
  }
  return amplitudeTexts_.Append(sample, out);
}

inline char* TableRowFormatter::AppendAmplitudeAndEnd(const AmplitudeSource& source,
                                                      std::int64_t index, char* out) const {
  *out++ = ',';
  out = AppendAmplitude(source, index, out);
  out[0] = ',';
  out[1] = '\n';
  return out + 2;
}

// The other overload expects the bytes of row `first` at its pointer: row 100 of a 2-byte table
// starts 200 bytes in. This one therefore needs the samples given at construction.
char* TableRowFormatter::AppendRows(std::int64_t first, std::int64_t last, char* out) const {
  return AppendRows(first, last, samples_ + first * quantities_.sampleWidth, out);
}

char* TableRowFormatter::AppendRows(std::int64_t first, std::int64_t last,
                                    const unsigned char* samples, char* out) const {
  // The source holds just a bare pointer to the cache, so the lease has to last until the final
  // row is written.
  const AmplitudeTextCachePool::Lease lease = amplitudeCaches_.Borrow();
  AmplitudeSource source{samples, lease.cache(), nullptr};
  for (std::int64_t i = first; i < last && i < kLabelledRows; ++i) {
    out = AppendLabelAndValue(static_cast<int>(i), out);
    // The offset moves the printed time alone; the label still goes by i, and the sample by i -
    // first.
    out = FormatExponential(static_cast<double>(timeOffset_ + i) * quantities_.timeStep, out);
    out = AppendAmplitudeAndEnd(source, i - first, out);
  }
  // From here on rows are counted by their times' indices; row - first
  // still gives the sample.
  std::int64_t row = (first > kLabelledRows ? first : kLabelledRows) + timeOffset_;
  // Both ends move with row, so differences survive: with first 0 and an offset of 1000, plain
  // rows start at 1012, and 1012 - 1000 is still sample 12. If the range ends within the labelled
  // rows, the loop below does not run.
  last += timeOffset_;
  first += timeOffset_;
  const bool batchAmplitudes = batches_ != nullptr && quantities_.sampleWidth == 4;
  // A zero, negative or non-finite step goes row by row, as do 16-bit tables too short for
  // amplitudeWords16_ to have been built.
  const bool batchedRows = batches_ != nullptr && quantities_.timeStep > 0.0 &&
                           std::isfinite(quantities_.timeStep) &&
                           (batchAmplitudes || !amplitudeWords16_.empty());
  AmplitudeBatch batch;
  // The batch is still unfilled here; the inner loop fills it before AppendPlainRows reads it, and
  // AppendBatchedPlainRows puts its own in its place.
  if (batchAmplitudes) source.batch = &batch;
  const TimeColumn times(quantities_.timeStep);
  while (row < last) {
    std::int64_t until;
    // `until` lies past row and at most at last, so each pass advances. It also ends the stretch
    // where the decade of time does, which lets one DecadeTimeTexts serve the whole stretch.
    const bool runs = times.RunsWorthFinding(row, last, &until);
    if (batchedRows) {
      const DecadeTimeTexts decade(quantities_.timeStep, row);
      if (decade.usable() && until <= kRowsExactInDoubles) {
        out = AppendBatchedPlainRows(row, until, first, decade,
                                     runs ? TimeRuns::kLong : TimeRuns::kShort, source, out);
        row = until;
        continue;
      }
    }
    // Batches of rows whose amplitudes are made at once.
    const std::int64_t batchRows = batchAmplitudes ? kExponentialBatchSize : until - row;
    while (row < until) {
      const std::int64_t end = until - row > batchRows ? row + batchRows : until;
      if (batchAmplitudes) {
        batch.firstIndex = row - first;
        batches_->amplitudeTextBatch32(samples + (row - first) * 4, static_cast<int>(end - row),
                                       quantities_.amplitudeStep, batch.digits, batch.exponents);
      }
      out = AppendPlainRows(row, end, first, runs, times, source, out);
      row = end;
    }
  }
  return out;
}

// Works a batch at a time: time digits first, then amplitude digits and exponents, then rows.
// Filling every array beforehand lets appendQuickRows join ready-made words.
char* TableRowFormatter::AppendBatchedPlainRows(std::int64_t row, std::int64_t end,
                                                std::int64_t first, const DecadeTimeTexts& decade,
                                                TimeRuns runs, const AmplitudeSource& source,
                                                char* out) const {
  const double step = quantities_.timeStep;
  const std::uint64_t timeExponent = decade.exponentWord();
  std::uint64_t timeDigits[kExponentialBatchSize];
  AmplitudeBatch amplitudes;
  // A copy, because the caller's batch holds no texts for these rows; 16-bit sources keep a null
  // batch and fall back on amplitudeTexts_.
  AmplitudeSource batched = source;
  if (quantities_.sampleWidth == 4) batched.batch = &amplitudes;
  while (row < end) {
    const int count =
        static_cast<int>(end - row < kExponentialBatchSize ? end - row : kExponentialBatchSize);
    const int left = batches_->timeDigitBatch(row, count, step, decade.scale(), runs, timeDigits);
    for (int k = 0; k < count && left > 0; ++k) {
      // Near a rounding boundary, or past the decade: the exact text,
      // when it still has the decade's exponent.
      if (timeDigits[k] != 0) continue;
      char text[kMaxExponentialLength];
      const char* textEnd = FormatExponential(static_cast<double>(row + k) * step, text);
      std::uint64_t exponent = 0;
      // The batch's rows share one exponent word. A time of 9.9999996 prints as 1.000000e+001, not
      // with the e+000 of its decade, so its digits go back to 0 and the row is formatted in full.
      if (!format_detail::SplitQuickText(text, static_cast<std::size_t>(textEnd - text),
                                         &timeDigits[k], &exponent) ||
          exponent != timeExponent) {
        timeDigits[k] = 0;
      }
    }
    const std::int64_t index = row - first;
    amplitudes.firstIndex = index;
    if (quantities_.sampleWidth == 4) {
      batches_->amplitudeTextBatch32(source.samples + index * 4, count, quantities_.amplitudeStep,
                                     amplitudes.digits, amplitudes.exponents);
    } else {
      for (int k = 0; k < count; ++k) {
        const std::size_t slot =
            2 * static_cast<std::size_t>(Sample16At(source.samples, index + k) + 32768);
        amplitudes.digits[k] = amplitudeWords16_[slot];
        amplitudes.exponents[k] = amplitudeWords16_[slot + 1];
      }
    }
    int k = 0;
    while (k < count) {
      // Advances k by the rows written and moves out past them; it may stop early, at a row whose
      // words are not all ready.
      k += batches_->appendQuickRows(timeDigits + k, timeExponent, amplitudes.digits + k,
                                     amplitudes.exponents + k, count - k, &out);
      // A group of eight with a text to make in full, or the last few rows.
      const int slowEnd = count - k < 8 ? count : k + 8;
      // With 20 rows and a stop at k = 8, rows 8 to 15 are made here, the quick path is tried
      // again at 16, and if it takes none, the last four are made here too. At least one row is
      // written each time round, so the loop ends.
      for (; k < slowEnd; ++k) {
        out = decade.AppendRowStartAndDigits(timeDigits[k], row + k, out);
        out = AppendAmplitudeAndEnd(batched, index + k, out);
      }
    }
    row += count;
  }
  return out;
}

// Takes one of two ways: with runs, a time text is made once and copied to each row that shares
// it; without, each row makes its own.
char* TableRowFormatter::AppendPlainRows(std::int64_t row, std::int64_t end, std::int64_t first,
                                         bool runs, const TimeColumn& times,
                                         const AmplitudeSource& source, char* out) const {
  const double step = quantities_.timeStep;
  if (!runs) {
    // Neighbouring rows mostly differ: each one's text is made in place.
    const DecadeTimeTexts decade(step, row);
    for (; row < end; ++row) {
      out = AppendPlainRowStart(out);
      out = decade.Append(row, out);
      out = AppendAmplitudeAndEnd(source, row - first, out);
    }
    return out;
  }
  TimeText text = times.At(row);
  while (row < end) {
    TimeText next;
    const std::int64_t runEnd = times.RunEnd(row, text, end, &next);
    for (; row < runEnd; ++row) {
      out = AppendPlainRowStart(out);
      // Copies a fixed size whatever the text's length; out advances by the real length, so the
      // amplitude's comma and digits overwrite the surplus.
      std::memcpy(out, text.text, kMaxExponentialLength);
      out = AppendAmplitudeAndEnd(source, row - first, out + text.length);
    }
    // RunEnd fills next only when the run stops before end, so it must not be read after the last
    // run.
    if (row < end) text = next;
  }
  return out;
}

}  // namespace korvane
