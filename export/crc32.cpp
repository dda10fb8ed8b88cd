#include "export/crc32.h"

#include <libdeflate.h>

#include <cstring>

#include "conversion/processor/processor_features.h"

// On Windows too: mingw's GCC spills 512-bit values to a stack that the
// Windows ABI aligns to 16 bytes only, but the x64 toolchain has the
// assembler write those moves as unaligned ones.
#if KORVANE_WIDE_TWINS
#include <immintrin.h>
#define KORVANE_FOLDING KORVANE_TARGET(KORVANE_AVX512_CLMUL)
#endif

namespace korvane {

std::uint32_t LibdeflateCrc32(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  return static_cast<std::uint32_t>(libdeflate_crc32(crc, data, size));
}

#if KORVANE_WIDE_TWINS

namespace {

// The bytes are a polynomial over GF(2), first bit highest; the CRC is its
// remainder modulo the zip's polynomial (bit-reflected, as the bytes are
// least significant bit first). A 128-bit block moves `distance` bits later
// (it is multiplied by x^distance) by multiplying its two 64-bit halves by
// x^distance modulo the polynomial, each with its own offset: the remainder
// stays the same. So the data is folded, 16 bytes by 16 bytes, into a few
// blocks whose bytes have the CRC the whole had.
constexpr std::uint64_t kPolynomial = 0x104c11db7;

// x^n modulo the polynomial, bit-reflected in 32 bits and shifted by one:
// the factor carry-less multiplication of reflected halves needs.
constexpr std::uint64_t FoldFactor(int n) {
  std::uint64_t remainder = 1;
  for (int i = 0; i < n; ++i) {
    remainder <<= 1;
    if (remainder >> 32 & 1) remainder ^= kPolynomial;
  }
  std::uint64_t reflected = 0;
  for (int i = 0; i < 32; ++i) {
    if (remainder >> i & 1) reflected |= std::uint64_t{1} << (31 - i);
  }
  return reflected << 1;
}

// The first half of a block (its first 8 bytes) stands for the higher
// powers: 64 more than the second's.
constexpr std::uint64_t kFirstHalf256 = FoldFactor(2048 + 32);
constexpr std::uint64_t kSecondHalf256 = FoldFactor(2048 - 32);
constexpr std::uint64_t kFirstHalf16 = FoldFactor(128 + 32);
constexpr std::uint64_t kSecondHalf16 = FoldFactor(128 - 32);
constexpr std::size_t kStride = 256;  // four 512-bit registers

// Each 16-byte lane of block moved 2048 bits on, plus data.
KORVANE_FOLDING inline __m512i Fold256(__m512i block, __m512i factors, __m512i data) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(block, factors, 0x00),
                                   _mm512_clmulepi64_epi128(block, factors, 0x11), data, 0x96);
}

// block moved 128 bits on, plus data.
KORVANE_FOLDING inline __m128i Fold16(__m128i block, __m128i factors, __m128i data) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(block, factors, 0x00),
                                     _mm_clmulepi64_si128(block, factors, 0x11)),
                       data);
}

KORVANE_FOLDING std::uint32_t FoldedCrc32Of(std::uint32_t crc, const unsigned char* data,
                                            std::size_t size) {
  if (size < kStride) return LibdeflateCrc32(crc, data, size);
  const __m512i factors256 = _mm512_set_epi64(
      static_cast<long long>(kSecondHalf256), static_cast<long long>(kFirstHalf256),
      static_cast<long long>(kSecondHalf256), static_cast<long long>(kFirstHalf256),
      static_cast<long long>(kSecondHalf256), static_cast<long long>(kFirstHalf256),
      static_cast<long long>(kSecondHalf256), static_cast<long long>(kFirstHalf256));
  // The CRC so far, inverted as the zip's CRC starts, goes into the first
  // bytes; the remainder of what follows is then the plain remainder.
  __m512i block0 = _mm512_xor_si512(
      _mm512_loadu_si512(data), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(~crc))));
  __m512i block1 = _mm512_loadu_si512(data + 64);
  __m512i block2 = _mm512_loadu_si512(data + 128);
  __m512i block3 = _mm512_loadu_si512(data + 192);
  data += kStride;
  size -= kStride;
  for (; size >= kStride; data += kStride, size -= kStride) {
    block0 = Fold256(block0, factors256, _mm512_loadu_si512(data));
    block1 = Fold256(block1, factors256, _mm512_loadu_si512(data + 64));
    block2 = Fold256(block2, factors256, _mm512_loadu_si512(data + 128));
    block3 = Fold256(block3, factors256, _mm512_loadu_si512(data + 192));
  }
  alignas(64) unsigned char lanes[kStride];
  _mm512_store_si512(lanes, block0);
  _mm512_store_si512(lanes + 64, block1);
  _mm512_store_si512(lanes + 128, block2);
  _mm512_store_si512(lanes + 192, block3);
  const __m128i factors16 =
      _mm_set_epi64x(static_cast<long long>(kSecondHalf16), static_cast<long long>(kFirstHalf16));
  __m128i folded = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
  for (std::size_t lane = 16; lane < kStride; lane += 16) {
    folded =
        Fold16(folded, factors16, _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + lane)));
  }
  for (; size >= 16; data += 16, size -= 16) {
    folded = Fold16(folded, factors16, _mm_loadu_si128(reinterpret_cast<const __m128i*>(data)));
  }
  // What is left, the folded block and fewer than 16 bytes, has the plain
  // remainder of the whole: libdeflate's CRC of it, started from an
  // inverted 0 so that nothing more is mixed in.
  unsigned char last[32];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), folded);
  std::memcpy(last + 16, data, size);
  return LibdeflateCrc32(0xffffffffu, last, 16 + size);
}

constexpr Crc32Way kFolded = {"folded", &FoldedCrc32Of};

}  // namespace

#endif  // KORVANE_WIDE_TWINS

namespace {

constexpr Crc32Way kLibdeflate = {"libdeflate", &LibdeflateCrc32};

}  // namespace

const FastPath<Crc32Way>& Crc32Path() {
  static constexpr FastPath<Crc32Way> path{&kLibdeflate, KORVANE_WIDE_TWIN(&kFolded),
                                           KORVANE_AVX512_CLMUL};
  return path;
}

std::uint32_t Crc32(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  return Crc32Path().InUse()->crc32(crc, data, size);
}

}  // namespace korvane
