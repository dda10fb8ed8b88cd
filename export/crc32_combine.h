// The CRC-32 (the zip's) of two byte strings one after the other, from the
// CRC-32 of each and the second's length: so that the pieces of one entry
// can be checksummed on different threads.
#pragma once

#include <cstdint>

namespace korvane {

// What moves a CRC past length bytes (x^(8 length) modulo the polynomial);
// worth keeping for a length that recurs.
std::uint32_t Crc32LengthShift(std::uint64_t length);

// The CRC-32 of A then B, from crcA and crcB as libdeflate_crc32(0, ...)
// gives them and shiftB = Crc32LengthShift(B's length).
std::uint32_t Crc32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint32_t shiftB);

}  // namespace korvane
