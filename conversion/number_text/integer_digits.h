// Decimal digits of integers, written straight into a row: the one routine
// behind every integer the tables print.
#pragma once

#include <cstdint>

namespace korvane {

// value in decimal, zero padded to at least minDigits digits (at most 20).
char* AppendUnsigned(std::uint64_t value, int minDigits, char* out);

// "%04d"/"%02d"-style integer: at least width characters, zero padded after
// the sign.
char* AppendPaddedInt(int value, int width, char* out);

}  // namespace korvane
