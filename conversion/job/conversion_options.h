// What one conversion is asked to do beyond its input and output paths: the
// seams for tests and fault injection, the limits, where progress goes and
// what the chosen format needs to know. Every writer takes these, whichever
// format it writes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "conversion/job/local_clock.h"
#include "conversion/job/progress_sink.h"
#include "conversion/job/table_output.h"
#include "conversion/job/wave_input.h"

namespace korvane {

// The most sample bytes one conversion reads by default (256 MiB), as the
// legacy program did.
inline constexpr std::size_t kSampleCapacity = 0x10000000;
inline constexpr std::int64_t kDefaultSampleByteLimit = static_cast<std::int64_t>(kSampleCapacity);
// A sample byte limit that reads the whole file.
inline constexpr std::int64_t kNoSampleByteLimit = INT64_MAX;

// What the reading (OpenWave) does with a stream of unknown size.
enum class StreamHandling {
  kReadAsItComes,  // read it while converting, only its first byte ahead
  kCountFirst,     // copy it into a temporary file first, then read that
};

// Seams for callers that need more than the clock of this machine or a real
// input and output file (tests, fault injection). Null members mean "the
// real one".
using AllocateSampleBufferFunction = unsigned char* (*)(std::size_t bytes);

struct ConversionOptions {
  LocalClock clock = nullptr;
  OpenTableOutputFunction openOutput = nullptr;
  OpenWaveInputFunction openInput = nullptr;
  // Allocates the working memory; must return memory that
  // ReleaseSampleBuffer can free, or null.
  AllocateSampleBufferFunction allocateBuffer = nullptr;
  // When set and it becomes true (from any thread, or a signal handler), the
  // conversion stops before its next block and restores the output.
  const std::atomic<bool>* cancel = nullptr;
  // At most this many sample bytes are read (the legacy 256 MiB by default;
  // kNoSampleByteLimit: the whole file).
  std::int64_t sampleByteLimit = kDefaultSampleByteLimit;
  // What is done with an input of unknown size (a pipe): writers that need
  // the sample count before their first byte have it copied first.
  StreamHandling streams = StreamHandling::kReadAsItComes;
  // Where the writer reports how far it is.
  ProgressSink progress;

  // For the formats that make a new file: an existing output is replaced
  // rather than refused (kOutputOpenFailed with EEXIST).
  bool replaceOutput = false;
  // For the summarising formats (csv, xlsx): at most this many data rows;
  // 0 for no limit.
  std::int64_t maxRows = 0;
  // The input's name as the user gave it (UTF-8), for the formats that
  // store it with the settings.
  std::string inputName;

  // Set by ConvertWaveFileWith for its writer: the working memory, which
  // WriteRecord takes its buffers from (it allocates its own without it),
  // and whether the samples were cut at sampleByteLimit (known from the
  // open input: a pipe was copied first, nothing is read twice).
  unsigned char* workingMemory = nullptr;
  std::size_t workingMemoryBytes = 0;
  bool samplesTruncated = false;
};

}  // namespace korvane
