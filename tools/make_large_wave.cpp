// Writes a waveform file of a chosen size for benchmarks, 16- or 32-bit:
//   make-large-wave PATH SAMPLE_BYTES BITS [KIND]
// KIND: "sine" (the default), a noisy sine over the full sample range, where
// a 32-bit record holds nearly as many distinct values as samples; "random",
// uniformly random samples; "adcN", a noisy sine as an N-bit converter
// (N up to BITS) gives it, its codes shifted to the top of the sample, as
// real captures saved with 32-bit samples hold.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/wave_file_builder.h"

int main(int argc, char** argv) {
  const char* kind = argc == 5 ? argv[4] : "sine";
  const bool random = std::strcmp(kind, "random") == 0;
  const int converterBits = std::strncmp(kind, "adc", 3) == 0 ? std::atoi(kind + 3) : 0;
  const int bits = argc >= 4 ? std::atoi(argv[3]) : 0;
  if ((argc != 4 && argc != 5) || (bits != 16 && bits != 32) ||
      (!random && std::strcmp(kind, "sine") != 0 && (converterBits < 2 || converterBits > bits))) {
    std::fprintf(stderr,
                 "usage: make-large-wave PATH SAMPLE_BYTES BITS(16|32) [sine|random|adcN]\n");
    return 2;
  }
  const long long sampleBytes = std::atoll(argv[2]);
  korvane::WaveFileBuilder header;
  header.spanFirst(0)
      .spanLast(499)
      .recordLength(10000000)
      .quantityKind(1)
      .probeAtten(10.0f)
      .triggerTime(-12345678)
      .sampleRate(2.5e9)
      .sourceCode(1)
      .horizontalScale(2e-3)
      .verticalScale(0.2)
      .sampleBits(bits);
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  bool ok = std::fwrite(header.bytes().data(), 1, 200, file) == 200;
  const int width = bits == 32 ? 4 : 2;
  std::vector<unsigned char> chunk(1 << 20);
  std::uint32_t noise = 12345;
  long long index = 0;
  for (long long done = 0; ok && done < sampleBytes;) {
    std::size_t fill = 0;
    while (fill + width <= chunk.size() &&
           done + static_cast<long long>(fill) + width <= sampleBytes) {
      noise = noise * 1664525u + 1013904223u;
      const double wave = std::sin(static_cast<double>(index++) * 1e-4);
      std::int64_t value;
      if (random) {
        value = static_cast<std::int32_t>(noise);
      } else if (converterBits > 0) {
        // A sine over 90% of the converter's range, a few codes of noise.
        const double top = std::ldexp(1.0, converterBits - 1) - 3.0;
        const std::int64_t code =
            std::llround(wave * top * 0.9) + static_cast<std::int64_t>(noise >> 30) - 1;
        value = code * (std::int64_t{1} << (bits - converterBits));
      } else {
        const double scale = bits == 32 ? 2.0e9 : 30000.0;
        value = std::llround(wave * scale) + static_cast<std::int64_t>(noise >> 26);
      }
      for (int b = 0; b < width; ++b) chunk[fill++] = static_cast<unsigned char>(value >> (8 * b));
    }
    if (fill == 0) {  // a trailing partial sample
      fill = static_cast<std::size_t>(sampleBytes - done);
    }
    ok = std::fwrite(chunk.data(), 1, fill, file) == fill;
    done += static_cast<long long>(fill);
  }
  if (std::fclose(file) != 0 || !ok) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
