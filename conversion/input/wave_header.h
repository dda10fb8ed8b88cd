// The 200-byte header of a waveform file, kept as raw bytes. Fields are
// decoded little-endian at fixed offsets, whatever the host's byte order or
// the compiler's structure layout.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

inline constexpr std::size_t kHeaderSize = 200;

struct WaveHeader {
  unsigned char bytes[kHeaderSize];

  std::int32_t spanFirst() const { return Int32At(4); }
  std::int32_t spanLast() const { return Int32At(8); }
  std::int32_t recordLength() const { return Int32At(20); }
  std::int32_t verticalOffset() const { return Int32At(32); }
  std::int32_t quantityKind() const { return Int32At(44); }
  float probeAtten() const { return Float32At(48); }
  std::int64_t triggerTime() const { return Int64At(56); }
  double sampleRate() const { return Float64At(64); }
  std::int32_t sourceCode() const { return Int32At(72); }
  double horizontalScale() const { return Float64At(104); }
  // The same field as bits. A double returned by value travels through the
  // x87 stack on 32-bit x86, and loading a signaling NaN there makes it
  // quiet; the table prints this field as it is, so it is carried as bits.
  std::uint64_t horizontalScaleBits() const { return Uint64At(104); }
  double verticalScale() const { return Float64At(112); }
  std::int32_t sampleBits() const { return Int32At(120); }

  std::uint32_t Uint32At(std::size_t offset) const;
  std::uint64_t Uint64At(std::size_t offset) const;
  std::int32_t Int32At(std::size_t offset) const;
  std::int64_t Int64At(std::size_t offset) const;
  float Float32At(std::size_t offset) const;
  double Float64At(std::size_t offset) const;
};

// Bytes per sample: 4 when sampleBits is 32, else 2.
inline int SampleWidth(const WaveHeader& header) { return header.sampleBits() == 32 ? 4 : 2; }

}  // namespace korvane
