// Loads a waveform file: the 200-byte header and up to kSampleCapacity bytes
// of samples that follow it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// The most sample bytes one conversion reads (256 MiB).
inline constexpr std::size_t kSampleCapacity = 0x10000000;

enum class WaveReadStatus {
  kOk,
  kOpenFailed,   // systemError set
  kReadFailed,   // an error while reading, not the end of the file
  kTooShort,     // fewer bytes than the header
};

struct WaveReadResult {
  WaveReadStatus status = WaveReadStatus::kOk;
  int systemError = 0;
  std::int64_t sampleBytes = 0;   // bytes loaded into the sample buffer
  std::int64_t fileBytes = -1;    // size of the whole file, -1 when unknown
  bool truncated = false;         // the file holds more than kSampleCapacity
};

// Reads the file at path (opened for reading only, without locking it) into
// header (kHeaderSize bytes) and samples (kSampleCapacity bytes).
WaveReadResult ReadWaveFileDetailed(const char* path, unsigned char* samples,
                                    unsigned char* header);

}  // namespace korvane

// The number of sample bytes read (0 to kSampleCapacity), or -1 when the file
// cannot be opened or read, or holds fewer bytes than the header.
int ReadWaveFile(const char* path, unsigned char* samples, unsigned char* header);
