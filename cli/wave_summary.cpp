/*
 * Reads a waveform file's header and finds how many bytes follow it, from the file size when the
 * system knows it and otherwise by reading to the end. Failures go into problem, and the methods
 * work out from the counts what a conversion would use.
 */
#include "cli/wave_summary.h"

#include <cerrno>
#include <cstdio>

#include "conversion/platform_file.h"
#include "conversion/wave_reader.h"

namespace korvane::cli {

namespace {

// Counts the bytes left in a stream whose size the system cannot tell
// (a pipe); false on a read error.
bool CountRemainingBytes(std::FILE* file, std::int64_t* count, int* error) {
  char chunk[65536];
  for (;;) {
    // Cleared first, because a failing fread need not set errno; a leftover 0 is then reported as
    // EIO.
    errno = 0;
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
    *count += static_cast<std::int64_t>(got);
    // A short read means either the end or an error, and only ferror tells them apart.
    if (got < sizeof chunk) {
      if (!std::ferror(file)) return true;
      *error = errno != 0 ? errno : EIO;
      return false;
    }
  }
}

}  // namespace

std::int64_t WaveSummary::usedSampleBytes() const {
  const auto cap = static_cast<std::int64_t>(kSampleCapacity);
  return sampleAreaBytes < cap ? sampleAreaBytes : cap;
}

std::int64_t WaveSummary::usedSamples() const {
  // Rounds down, dropping an incomplete last sample: 2001 bytes of 2-byte samples are 1000
  // samples.
  return usedSampleBytes() / SampleWidth(header);
}

bool WaveSummary::truncated() const {
  return sampleAreaBytes > static_cast<std::int64_t>(kSampleCapacity);
}

WaveSummary ReadWaveSummary(const std::string& path) {
  WaveSummary summary;
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    summary.problem.status = ConversionStatus::kInputOpenFailed;
    summary.problem.systemError = errno != 0 ? errno : ENOENT;
    return summary;
  }
  const std::int64_t size = SizeOfOpenFile(file);
  errno = 0;
  const std::size_t got = std::fread(summary.header.bytes, 1, kHeaderSize, file);
  int error = 0;
  if (got < kHeaderSize && std::ferror(file)) {
    summary.problem.status = ConversionStatus::kInputReadFailed;
    summary.problem.systemError = errno != 0 ? errno : EIO;
  } else if (got < kHeaderSize) {
    summary.problem.status = ConversionStatus::kInputTooShort;
    summary.problem.inputBytes = static_cast<std::int64_t>(got);
  } else if (size >= 0) {
    // The size includes the header, while the counting below starts after it, so one branch
    // subtracts kHeaderSize and the other adds it.
    summary.fileBytes = size;
    summary.sampleAreaBytes = size - static_cast<std::int64_t>(kHeaderSize);
  } else if (CountRemainingBytes(file, &summary.sampleAreaBytes, &error)) {
    summary.fileBytes = summary.sampleAreaBytes + static_cast<std::int64_t>(kHeaderSize);
  } else {
    summary.problem.status = ConversionStatus::kInputReadFailed;
    summary.problem.systemError = error;
  }
  std::fclose(file);
  if (summary.problem.ok()) summary.problem.inputBytes = summary.fileBytes;
  return summary;
}

}  // namespace korvane::cli
