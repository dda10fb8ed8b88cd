// Writes one waveform file in a binary export format through the writers
// themselves, as korvane-convert --format does, for the readers' checks and
// the benchmarks:
//   export-record mat|wav INPUT OUTPUT [--overwrite]
// Prints the samples and bytes written and the seconds the writer took (the
// input's loading left out). Exit status 0, or 1 with the failure's status
// and system error.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "conversion/sample_buffer.h"
#include "conversion/wave_reader.h"
#include "export/mat_file_writer.h"
#include "export/wav_file_writer.h"

int main(int argc, char** argv) {
  using namespace korvane;
  if (argc < 4 || argc > 5 || (argc == 5 && std::strcmp(argv[4], "--overwrite") != 0)) {
    std::fprintf(stderr, "usage: export-record mat|wav INPUT OUTPUT [--overwrite]\n");
    return 2;
  }
  const std::string format = argv[1];
  if (format != "mat" && format != "wav") {
    std::fprintf(stderr, "export-record: unknown format %s\n", argv[1]);
    return 2;
  }
  unsigned char* samples = AllocateSampleBuffer(kSampleCapacity);
  if (samples == nullptr) {
    std::fprintf(stderr, "export-record: no sample buffer\n");
    return 1;
  }
  WaveRecord record;
  const ConversionResult loaded = LoadWave(argv[2], samples, &record);
  if (!loaded.ok()) {
    std::fprintf(stderr, "export-record: %s: load status %d, error %d\n", argv[2],
                 static_cast<int>(loaded.status), loaded.systemError);
    return 1;
  }
  ExportRequest request;
  const char* slash = std::strrchr(argv[2], '/');
  request.fileName = slash != nullptr ? slash + 1 : argv[2];
  request.samplesTruncated = loaded.samplesTruncated;
  request.replace = argc == 5;
  const auto start = std::chrono::steady_clock::now();
  const ConversionResult written =
      format == "mat" ? WriteMatFile(record, argv[3], request, ConversionOptions{})
                      : WriteWavFile(record, argv[3], request, ConversionOptions{});
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  ReleaseSampleBuffer(samples, kSampleCapacity);
  if (!written.ok()) {
    std::fprintf(stderr, "export-record: %s: status %d, error %d\n", argv[3],
                 static_cast<int>(written.status), written.systemError);
    return 1;
  }
  std::printf("%lld samples, %lld bytes, %.3f s\n", static_cast<long long>(written.rowsWritten),
              static_cast<long long>(written.bytesWritten), seconds.count());
  return 0;
}
