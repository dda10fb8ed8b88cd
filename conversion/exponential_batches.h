// Seven-digit "%e" texts of many values at once, eight at a time in the
// 512-bit vector registers of x86-64 processors that have them. Each value
// takes the quick path of number_format_detail.h, lane by lane, with the
// same IEEE operations in the same order as a scalar program would do them,
// so the digits are the same; a value the quick path cannot decide (outside
// its range, near a rounding boundary, zero, not finite) comes back as 0,
// and the caller formats it in full. Where the registers are missing (other
// processors, the Windows builds), nothing here runs and
// ExponentialBatchesAvailable() says so.
#pragma once

#include <cstdint>

namespace korvane {

// The most values one call handles.
inline constexpr int kExponentialBatchSize = 256;

// Whether this build and processor run the functions below.
bool ExponentialBatchesAvailable();

// Whether neighbouring rows' times mostly print alike, in runs of eight
// rows or more (TimeColumn::RunsWorthFinding): the batch then takes a group
// of eight whose ends print the same digits for all of it, without
// computing the rows between. Only speed depends on it.
enum class TimeRuns { kShort, kLong };

// The digits "d.dddddd" (first character in the lowest byte) of the times
// of rows firstRow .. firstRow + count - 1, (row x step), all taken to share
// the decade for which scale = 10^(6 - decade); 0 for a row outside that
// decade or one the quick path cannot decide. Returns how many are 0.
int TimeDigitBatch(std::int64_t firstRow, int count, double step, double scale, TimeRuns runs,
                   std::uint64_t* digits);

// The amplitude texts of count 32-bit little-endian samples: digits as
// above (0: format in full), and in exponents the QuickExponentWord of each
// (number_format_detail.h); format_detail::AppendQuickText writes them. An
// amplitude that is exactly a tie at its seventh digit (a float ending in
// .5 there) is made too, rounded away from zero as the legacy runtime does.
void AmplitudeTextBatch32(const unsigned char* samples, int count, double amplitudeStep,
                          std::uint64_t* digits, std::uint64_t* exponents);

// Writes plain rows ",,,<time>,<amplitude>,\n" from such texts, eight rows
// at a time: for each row the digits of its time (not negative), whose
// exponent word timeExponent is shared by all of them, and its amplitude's
// digits and exponent word. Stops at the first group of eight rows with a
// text that is not quick (digits 0), and where fewer than eight rows are
// left; returns how many rows it wrote and moves *out past them. It may
// write one byte past the last row (the 33rd of a 32-byte row).
int AppendQuickRows(const std::uint64_t* timeDigits, std::uint64_t timeExponent,
                    const std::uint64_t* amplitudeDigits, const std::uint64_t* amplitudeExponents,
                    int count, char** out);

}  // namespace korvane
