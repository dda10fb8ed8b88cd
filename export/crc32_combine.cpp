#include "export/crc32_combine.h"

namespace korvane {

namespace {

// The CRC-32 polynomial, bit-reversed as the zip's CRC is computed.
constexpr std::uint32_t kPolynomial = 0xedb88320u;

// a(x) b(x) modulo the polynomial, both bit-reversed (x^0 the top bit).
std::uint32_t MultiplyModulo(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t bit = 1u << 31; bit != 0; bit >>= 1) {
    if ((a & bit) != 0) product ^= b;
    b = (b & 1) != 0 ? (b >> 1) ^ kPolynomial : b >> 1;
  }
  return product;
}

}  // namespace

std::uint32_t Crc32LengthShift(std::uint64_t length) {
  // By squaring: x^(8 * 2^k) for each set bit k of length.
  std::uint32_t power = 1u << 23;  // x^8
  std::uint32_t shift = 1u << 31;  // x^0
  for (; length != 0; length >>= 1) {
    if ((length & 1) != 0) shift = MultiplyModulo(power, shift);
    power = MultiplyModulo(power, power);
  }
  return shift;
}

std::uint32_t Crc32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint32_t shiftB) {
  // The pre- and post-conditioning of the two cancel out in the sum.
  return MultiplyModulo(shiftB, crcA) ^ crcB;
}

}  // namespace korvane
