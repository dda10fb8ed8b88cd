// Builds waveform files for the demo, the tests and the benchmarks: a 200-byte
// header with little-endian fields at their fixed offsets, then the samples.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace korvane {

// Builds the file image in memory: the setters overwrite fixed places in the header, while the add
// methods append bytes behind it. Both return the builder itself, so calls chain, and a setter may
// also follow samples because it moves no bytes. Nothing ties the two parts together: recordLength
// and sampleBits hold what the caller passes, whatever is added.
class WaveFileBuilder {
 public:
  // The whole header exists from the start, so setters can index into it and the first sample
  // lands at offset 200; fields left unset stay zero.
  WaveFileBuilder() : bytes_(200, 0) {}

  WaveFileBuilder& spanFirst(std::int32_t v) { return PutInt(4, static_cast<std::uint32_t>(v), 4); }
  WaveFileBuilder& spanLast(std::int32_t v) { return PutInt(8, static_cast<std::uint32_t>(v), 4); }
  WaveFileBuilder& recordLength(std::int32_t v) {
    return PutInt(20, static_cast<std::uint32_t>(v), 4);
  }
  WaveFileBuilder& verticalOffset(std::int32_t v) {
    return PutInt(32, static_cast<std::uint32_t>(v), 4);
  }
  WaveFileBuilder& quantityKind(std::int32_t v) {
    return PutInt(44, static_cast<std::uint32_t>(v), 4);
  }
  WaveFileBuilder& probeAtten(float v) { return PutBits(48, v); }
  WaveFileBuilder& triggerTime(std::int64_t v) {
    return PutInt(56, static_cast<std::uint64_t>(v), 8);
  }
  WaveFileBuilder& sampleRate(double v) { return PutBits(64, v); }
  WaveFileBuilder& sourceCode(std::int32_t v) {
    return PutInt(72, static_cast<std::uint32_t>(v), 4);
  }
  WaveFileBuilder& horizontalScale(double v) { return PutBits(104, v); }
  WaveFileBuilder& verticalScale(double v) { return PutBits(112, v); }
  WaveFileBuilder& sampleBits(std::int32_t v) {
    return PutInt(120, static_cast<std::uint32_t>(v), 4);
  }

  WaveFileBuilder& add16(std::int16_t sample) {
    return AppendInt(static_cast<std::uint16_t>(sample), 2);
  }
  WaveFileBuilder& add32(std::int32_t sample) {
    return AppendInt(static_cast<std::uint32_t>(sample), 4);
  }
  // Applies no sample width or byte order, so a partial sample can be added.
  WaveFileBuilder& addBytes(const std::string& raw) {
    bytes_.insert(bytes_.end(), raw.begin(), raw.end());
    return *this;
  }

  // Refers to the live buffer: a later add may reallocate it and invalidate a saved data()
  // pointer.
  const std::vector<unsigned char>& bytes() const { return bytes_; }
  std::string str() const { return std::string(bytes_.begin(), bytes_.end()); }

  // The header of the worked example: span 500, 1000 points, 10x probe,
  // 1 MS/s, CH2, 1 ms/div, 0.5 V/div, 16-bit samples.
  static WaveFileBuilder WorkedExample() {
    WaveFileBuilder b;
    b.spanFirst(0)
        .spanLast(499)
        .recordLength(1000)
        .verticalOffset(0)
        .quantityKind(1)
        .probeAtten(10.0f)
        .triggerTime(12345)
        .sampleRate(1e6)
        .sourceCode(2)
        .horizontalScale(0.001)
        .verticalScale(0.5)
        .sampleBits(16);
    return b;
  }

 private:
  WaveFileBuilder& PutInt(std::size_t offset, std::uint64_t value, int size) {
    // Lowest byte first: recordLength(1000), 0x3E8, puts E8 03 00 00 at offsets 20 to 23.
    for (int i = 0; i < size; ++i)
      bytes_[offset + i] = static_cast<unsigned char>(value >> (8 * i));
    return *this;
  }
  template <typename T>
  WaveFileBuilder& PutBits(std::size_t offset, T value) {
    std::uint64_t bits = 0;
    // Keeps the bit pattern instead of converting the number: 10.0f becomes 0x41200000. On a
    // little-endian host a float fills the low four bytes, the ones PutInt then writes.
    std::memcpy(&bits, &value, sizeof value);
    return PutInt(offset, bits, sizeof value);
  }
  WaveFileBuilder& AppendInt(std::uint64_t value, int size) {
    // add16(-2) arrives as 0xFFFE and appends FE FF.
    for (int i = 0; i < size; ++i) bytes_.push_back(static_cast<unsigned char>(value >> (8 * i)));
    return *this;
  }

  std::vector<unsigned char> bytes_;
};

}  // namespace korvane
