// The CRC-32 of the zip entries, as fast as the processor allows: 256 bytes
// at a time by carry-less multiplication in 512-bit registers where it has
// them, else libdeflate's (docs/performance.md has the figures).
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// The CRC-32 of data following bytes whose CRC-32 is crc (0 before any),
// the value libdeflate_crc32(crc, data, size) gives.
// The way chosen once for this processor.
std::uint32_t Crc32(std::uint32_t crc, const unsigned char* data, std::size_t size);

// The two ways, for tests and benchmarks: libdeflate's, and the folding,
// which is null in a build for processors that cannot have it (not x86-64)
// and runs only where FoldedCrc32RunsHere().
using Crc32Function = std::uint32_t (*)(std::uint32_t crc, const unsigned char* data,
                                        std::size_t size);
std::uint32_t LibdeflateCrc32(std::uint32_t crc, const unsigned char* data, std::size_t size);
Crc32Function FoldedCrc32();
bool FoldedCrc32RunsHere();

}  // namespace korvane
