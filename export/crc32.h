// The CRC-32 of the zip entries, as fast as the processor allows: 256 bytes
// at a time by carry-less multiplication in 512-bit registers where it has
// them (about four times libdeflate's speed here, whose CRC was a fifth of
// the npz and sr exports' work), else libdeflate's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// The CRC-32 of data following bytes whose CRC-32 is crc (0 before any),
// the value libdeflate_crc32(crc, data, size) gives.
std::uint32_t Crc32(std::uint32_t crc, const unsigned char* data, std::size_t size);

}  // namespace korvane
