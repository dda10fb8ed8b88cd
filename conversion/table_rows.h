// The text of a table: the title row, the twelve labelled rows that carry the
// acquisition settings, and the plain sample rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/amplitude_text_cache.h"
#include "conversion/derived_quantities.h"
#include "conversion/labelled_rows.h"
#include "conversion/local_clock.h"

namespace korvane {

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
  // null when every block of rows is given its own samples.
  TableRowFormatter(const DerivedQuantities& quantities, const unsigned char* samples,
                    std::int64_t rowCount, const LocalDateTime& now);

  std::int64_t rowCount() const { return rowCount_; }

  // "ProID,Info,,time,Vol.,\n"
  char* AppendTitleRow(char* out) const;
  // Rows first..last-1 (sample indices); out needs room for kMaxRowLength
  // bytes per labelled row and kMaxSampleRowLength per plain row.
  char* AppendRows(std::int64_t first, std::int64_t last, char* out) const;
  // The same with the samples of rows first..last-1 at samples.
  char* AppendRows(std::int64_t first, std::int64_t last, const unsigned char* samples,
                   char* out) const;

 private:
  char* AppendLabelAndValue(int row, char* out) const;
  // The amplitude of sample `index` of samples; cache: null, or the texts of
  // 32-bit amplitudes met before.
  char* AppendAmplitude(const unsigned char* samples, std::int64_t index, AmplitudeTextCache* cache,
                        char* out) const;
  // ",<amplitude>,\n": the end of every row.
  char* AppendAmplitudeAndEnd(const unsigned char* samples, std::int64_t index,
                              AmplitudeTextCache* cache, char* out) const;

  DerivedQuantities quantities_;
  LabelledRows labelledRows_;
  const unsigned char* samples_;
  std::int64_t rowCount_;
  LocalDateTime now_;
  // "%e" texts of all 65536 16-bit amplitudes, built when the table is long
  // enough to repay it: kCachedTextStride bytes each, the length first.
  // (Copying a whole slot writes at most one byte past a 13- or 14-character
  // text, which the row's closing ",\n" then covers.)
  static constexpr std::size_t kCachedTextStride = 16;
  std::vector<char> amplitudeTexts_;
  // 32-bit amplitudes have too many possible values for such a table: their
  // texts are remembered as they are met, in long tables.
  AmplitudeTextCachePool amplitudeCaches_;
};

}  // namespace korvane
