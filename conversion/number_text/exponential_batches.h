// Seven-digit "%e" texts of many values at once, and plain rows made of
// them. Each value takes the quick path of number_format_detail.h with the
// same IEEE operations in the same order as QuickSevenDigitNumber does them,
// so the digits are the exact formatter's; a value the quick path cannot
// decide (outside its range, near a rounding boundary, zero, not finite)
// comes back as 0, and the caller formats it in full.
//
// The wide backend keeps these contracts eight values at a time in the
// 512-bit vector registers of x86-64 processors that have them. Its
// reference keeps them one value at a time, with the operations of each of
// its lanes, on every processor: tests, the fuzzer and the benchmarks check
// the wide backend and the batched rows against it. Production code makes
// rows in batches with the wide backend where it runs, and elsewhere one
// row after the other, which is faster there (ExponentialBatchPath).
#pragma once

#include <cstdint>

#include "conversion/processor/processor_features.h"

namespace korvane {

// The most values one call handles.
inline constexpr int kExponentialBatchSize = 256;

// Whether neighbouring rows' times mostly print alike, in runs of eight
// rows or more (TimeColumn::RunsWorthFinding): a batch then takes a group
// of eight whose ends print the same digits for all of it, without
// computing the rows between. Only speed depends on it.
enum class TimeRuns { kShort, kLong };

struct ExponentialBatches {
  // "wide" or "reference", for the messages of tests and benchmarks.
  const char* name;

  // The digits "d.dddddd" (first character in the lowest byte) of the times
  // of rows firstRow .. firstRow + count - 1 (count at most
  // kExponentialBatchSize), (row x step), all taken to share the decade for
  // which scale = 10^(6 - decade); 0 for a row outside that decade or one
  // the quick path cannot decide. Returns how many are 0.
  int (*timeDigitBatch)(std::int64_t firstRow, int count, double step, double scale, TimeRuns runs,
                        std::uint64_t* digits);

  // The amplitude texts of count (at most kExponentialBatchSize) 32-bit
  // little-endian samples: digits as above (0: format in full), and in
  // exponents the QuickExponentWord of each (number_format_detail.h);
  // format_detail::AppendQuickText writes them. An amplitude that is exactly
  // a tie at its seventh digit (a float ending in .5 there) is made too,
  // rounded away from zero as the legacy runtime does.
  void (*amplitudeTextBatch32)(const unsigned char* samples, int count, double amplitudeStep,
                               std::uint64_t* digits, std::uint64_t* exponents);

  // Writes plain rows ",,,<time>,<amplitude>,\n" from such texts, eight
  // rows at a time: for each row the digits of its time (not negative),
  // whose exponent word timeExponent is shared by all of them, and its
  // amplitude's digits and exponent word. Stops at the first group of eight
  // rows with a text that is not quick (digits 0), and where fewer than
  // eight rows are left; returns how many rows it wrote and moves *out past
  // them. It may write one byte past the last row (the 33rd of a 32-byte
  // row).
  int (*appendQuickRows)(const std::uint64_t* timeDigits, std::uint64_t timeExponent,
                         const std::uint64_t* amplitudeDigits,
                         const std::uint64_t* amplitudeExponents, int count, char** out);
};

// The reference: any processor.
const ExponentialBatches& ReferenceExponentialBatches();

// The batches a table's rows are made with: the wide backend where it runs
// (wide is null in a build for processors that cannot have it, not
// x86-64); plain is null, for the rows one after the other.
const FastPath<ExponentialBatches>& ExponentialBatchPath();

}  // namespace korvane
