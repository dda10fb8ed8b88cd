// The straightforward design, kept as the yardstick for the converter's
// speed: one fprintf per row through a buffered stream, as the legacy program
// did. Its digits are the C runtime's, not the legacy ones; only its speed is
// of interest.
#include <cstdio>
#include <cstring>
#include <vector>

#include "conversion/input/derived_quantities.h"
#include "conversion/input/wave_header.h"
#include "conversion/input/wave_reader.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: korvane-printf-baseline INPUT OUTPUT\n");
    return 2;
  }
  std::vector<unsigned char> samples(korvane::kSampleCapacity);
  korvane::WaveHeader header{};
  const int bytes = ReadWaveFile(argv[1], samples.data(), header.bytes);
  if (bytes < 1) return 1;
  const korvane::DerivedQuantities q = korvane::ComputeDerivedQuantities(header);
  std::FILE* out = std::fopen(argv[2], "ab+");
  if (out == nullptr) return 1;
  std::fprintf(out, "ProID,Info,,time,%s,\n", q.columnTitle);
  const long long rows = bytes / q.sampleWidth;
  for (long long i = 0; i < rows; ++i) {
    const unsigned char* p = samples.data() + i * q.sampleWidth;
    double amplitude;
    if (q.sampleWidth == 4) {
      std::int32_t s;
      std::memcpy(&s, p, 4);
      amplitude = korvane::AmplitudeOf32(s, q.amplitudeStep);
    } else {
      std::int16_t s;
      std::memcpy(&s, p, 2);
      amplitude = korvane::AmplitudeOf16(s, q.amplitudeStep);
    }
    char row[40];
    std::snprintf(row, sizeof row, i < 12 ? "Label%lld,%%s,,%%e,%%e,\n" : ",,,%%e,%%e,\n", i);
    if (i < 12) {
      std::fprintf(out, row, "value", static_cast<double>(i) * q.timeStep, amplitude);
    } else {
      std::fprintf(out, row, static_cast<double>(i) * q.timeStep, amplitude);
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
