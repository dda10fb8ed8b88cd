/*
 * Assembles header fields from single bytes, so neither host byte order nor alignment matters. The
 * signed and floating-point readers reinterpret the bits of the two unsigned ones.
 */
#include "conversion/input/wave_header.h"

#include <cstring>

namespace korvane {

std::uint32_t WaveHeader::Uint32At(std::size_t offset) const {
  const unsigned char* p = bytes + offset;
  // Widened before shifting, as a byte of 80 or more shifted by 24 would not fit a signed int.
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

std::uint64_t WaveHeader::Uint64At(std::size_t offset) const {
  return std::uint64_t{Uint32At(offset)} | std::uint64_t{Uint32At(offset + 4)} << 32;
}

std::int32_t WaveHeader::Int32At(std::size_t offset) const {
  return static_cast<std::int32_t>(Uint32At(offset));
}

std::int64_t WaveHeader::Int64At(std::size_t offset) const {
  return static_cast<std::int64_t>(Uint64At(offset));
}

float WaveHeader::Float32At(std::size_t offset) const {
  const std::uint32_t bits = Uint32At(offset);
  float value;
  // Copying the bits avoids an aliasing cast and converts nothing.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double WaveHeader::Float64At(std::size_t offset) const {
  const std::uint64_t bits = Uint64At(offset);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace korvane
