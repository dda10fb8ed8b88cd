// The CRC-32 of the zip entries, as fast as the processor allows: 256 bytes
// at a time by carry-less multiplication in 512-bit registers where it has
// them, else libdeflate's (docs/performance.md has the figures).
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/processor/processor_features.h"

namespace korvane {

// The CRC-32 of data following bytes whose CRC-32 is crc (0 before any),
// the value libdeflate_crc32(crc, data, size) gives, the way chosen for
// this processor.
std::uint32_t Crc32(std::uint32_t crc, const unsigned char* data, std::size_t size);

// libdeflate's, with which the folding also ends.
std::uint32_t LibdeflateCrc32(std::uint32_t crc, const unsigned char* data, std::size_t size);

// The two ways, for tests and benchmarks: libdeflate's (plain) and the
// folding (wide), which is null in a build for processors that cannot have
// it (not x86-64).
struct Crc32Way {
  const char* name;  // "libdeflate" or "folded"
  std::uint32_t (*crc32)(std::uint32_t crc, const unsigned char* data, std::size_t size);
};
const FastPath<Crc32Way>& Crc32Path();

}  // namespace korvane
