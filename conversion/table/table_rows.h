// The text of a table: the title row, the twelve labelled rows that carry the
// acquisition settings, and the plain sample rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/input/derived_quantities.h"
#include "conversion/job/local_clock.h"
#include "conversion/number_text/amplitude_text_cache.h"
#include "conversion/number_text/exponential_batches.h"
#include "conversion/table/labelled_rows.h"
#include "conversion/table/time_column.h"

namespace korvane {

// Whether text (the first bytes of a file) begins with a table's title row,
// for either column title: what a file the table may be appended to holds.
bool BeginsWithTitleRow(const char* text, std::size_t size);

class TableRowFormatter {
 public:
  // No row is longer than this (a labelled row: label, a value text of at
  // most 39 characters, two "%e" numbers and the separators).
  static constexpr std::size_t kMaxRowLength = 128;
  // A plain row: ",,," two "%e" numbers of at most 14 characters, ",\n".
  static constexpr std::size_t kMaxSampleRowLength = 3 + 14 + 1 + 14 + 2;
  static constexpr std::size_t kMaxTitleRowLength = 32;
  static constexpr int kLabelledRows = kLabelledRowCount;

  // samples holds rowCount samples of quantities.sampleWidth bytes, or is
  // null when every block of rows is given its own samples. The plain rows
  // are made in batches with `batches`, or one after the other where it is
  // null (the texts are the same every way; tests and benchmarks give each).
  TableRowFormatter(const DerivedQuantities& quantities, const unsigned char* samples,
                    std::int64_t rowCount, const LocalDateTime& now,
                    const ExponentialBatches* batches = ExponentialBatchPath().InUse());

  std::int64_t rowCount() const { return rowCount_; }

  // The rows are those of a window of a longer record, whose row 0 is that
  // record's sample `index`: each row prints that sample's time there. The
  // labelled rows stay the first twelve rows given.
  void KeepTimesFrom(std::int64_t index) { timeOffset_ = index; }

  // "ProID,Info,,time,Vol.,\n"
  char* AppendTitleRow(char* out) const;
  // Rows first..last-1 (sample indices); out needs room for kMaxRowLength
  // bytes per labelled row and kMaxSampleRowLength per plain row.
  char* AppendRows(std::int64_t first, std::int64_t last, char* out) const;
  // The same with the samples of rows first..last-1 at samples.
  char* AppendRows(std::int64_t first, std::int64_t last, const unsigned char* samples,
                   char* out) const;

 private:
  // Where the amplitude texts of a row come from: its samples, and either
  // the texts of 32-bit amplitudes met before (cache), or those made for a
  // batch of rows at once (batch), or neither.
  struct AmplitudeBatch;
  struct AmplitudeSource {
    const unsigned char* samples;
    AmplitudeTextCache* cache;
    const AmplitudeBatch* batch;
  };

  char* AppendLabelAndValue(int row, char* out) const;
  // The amplitude of sample `index` of the source's samples.
  char* AppendAmplitude(const AmplitudeSource& source, std::int64_t index, char* out) const;
  // ",<amplitude>,\n": the end of every row.
  char* AppendAmplitudeAndEnd(const AmplitudeSource& source, std::int64_t index, char* out) const;
  // Plain rows row..end-1, all in the decade of time given, made in
  // batches, eight rows at a time where their texts take the quick path.
  char* AppendBatchedPlainRows(std::int64_t row, std::int64_t end, std::int64_t first,
                               const DecadeTimeTexts& decade, TimeRuns runs,
                               const AmplitudeSource& source, char* out) const;
  // Plain rows row..end-1, all in one decade of time or all where runs of
  // rows share a time text, one row after the other (where the batched rows
  // do not apply: no batches, negative steps, short 16-bit tables).
  char* AppendPlainRows(std::int64_t row, std::int64_t end, std::int64_t first, bool runs,
                        const TimeColumn& times, const AmplitudeSource& source, char* out) const;

  DerivedQuantities quantities_;
  LabelledRows labelledRows_;
  const unsigned char* samples_;
  std::int64_t rowCount_;
  std::int64_t timeOffset_ = 0;  // the time index of row 0
  LocalDateTime now_;
  // "%e" texts of all 65536 16-bit amplitudes, built when the table is long
  // enough to repay it. (Copying a whole slot writes at most one byte past a
  // 13- or 14-character text, which the row's closing ",\n" then covers.)
  Amplitude16Texts amplitudeTexts_;
  // 32-bit amplitudes have too many possible values for such a table: their
  // texts are made a batch at a time where rows are made in batches, or
  // else remembered as they are met, in long tables. Null: no batches.
  const ExponentialBatches* batches_;
  // Where rows are made in batches, the 16-bit texts above as the digits and
  // exponent words they are made of (two words per sample; 0 where a text
  // has another length).
  std::vector<std::uint64_t> amplitudeWords16_;
  AmplitudeTextCachePool amplitudeCaches_;
};

}  // namespace korvane
