// Writes the demo waveform shipped in samples/: a 1 kHz sine with a decaying
// burst, 16-bit samples on CH1, as a 10x probe at 1 MS/s would record it.
#include <cmath>
#include <cstdio>

#include "tools/wave_file_builder.h"

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "samples/demo.wfm";
  constexpr int kSamples = 2000;
  korvane::WaveFileBuilder wave;
  wave.spanFirst(0)
      .spanLast(499)
      .recordLength(kSamples)
      .verticalOffset(0)
      .quantityKind(1)
      .probeAtten(10.0f)
      .triggerTime(-2500000)
      .sampleRate(1e6)
      .sourceCode(1)
      .horizontalScale(0.0002)
      .verticalScale(0.5)
      .sampleBits(16);
  const double kPi = 3.14159265358979323846;
  for (int i = 0; i < kSamples; ++i) {
    const double t = i * 1e-6;
    const double burst = std::exp(-t * 2000.0) * std::sin(2 * kPi * 25000.0 * t);
    const double value = 60.0 * std::sin(2 * kPi * 1000.0 * t) + 25.0 * burst;
    wave.add16(static_cast<std::int16_t>(std::lround(value)));
  }
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    std::perror(path);
    return 1;
  }
  const auto& bytes = wave.bytes();
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !ok) {
    std::perror(path);
    return 1;
  }
  std::printf("%s: %d samples\n", path, kSamples);
  return 0;
}
