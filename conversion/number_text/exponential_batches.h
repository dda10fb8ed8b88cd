// Seven-digit "%e" texts of many values at once, and plain rows made of
// them. Each value takes the quick path of number_format_detail.h with the
// same IEEE operations in the same order as QuickSevenDigitNumber does them,
// so the digits are the exact formatter's; a value the quick path cannot
// decide (outside its range, near a rounding boundary, zero, not finite)
// comes back as 0, and the caller formats it in full.
//
// Two backends keep these contracts: a wide one, eight values at a time in
// the 512-bit vector registers of x86-64 processors that have them, and a
// plain one for every processor. Production code takes the one chosen once
// for this processor (ChosenExponentialBatches); tests call each directly.
#pragma once

#include <cstdint>

namespace korvane {

// The most values one call handles.
inline constexpr int kExponentialBatchSize = 256;

// Whether neighbouring rows' times mostly print alike, in runs of eight
// rows or more (TimeColumn::RunsWorthFinding): a batch then takes a group
// of eight whose ends print the same digits for all of it, without
// computing the rows between. Only speed depends on it.
enum class TimeRuns { kShort, kLong };

struct ExponentialBatches {
  // "wide" or "plain", for the messages of tests and benchmarks.
  const char* name;
  // Whether a table's plain rows are made faster a batch at a time with
  // this backend than one row after the other (TableRowFormatter asks; the
  // texts are the same either way): so with the wide one, not with the
  // plain one (docs/performance.md).
  bool rowsInBatches;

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

// The plain backend: any processor.
const ExponentialBatches& PlainExponentialBatches();

// The wide backend, or null in a build for processors that cannot have it
// (not x86-64). It runs only where WideExponentialBatchesRunHere().
const ExponentialBatches* WideExponentialBatches();
bool WideExponentialBatchesRunHere();

// The backend for production code: the wide one where it runs, else the
// plain one, chosen on the first call and kept.
const ExponentialBatches& ChosenExponentialBatches();

}  // namespace korvane
