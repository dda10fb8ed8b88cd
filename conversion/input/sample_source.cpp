/*
 * Reads sample bytes by offset from an input that also holds the header, tracking the input's
 * position between calls.
 */
#include "conversion/input/sample_source.h"

#include "conversion/input/wave_header.h"

namespace korvane {

SampleSource::SampleSource(std::unique_ptr<WaveInput> input, std::int64_t inputBytes,
                           std::int64_t plannedBytes, bool cutAtLimit)
    : input_(std::move(input)),
      inputBytes_(inputBytes),
      plannedBytes_(plannedBytes),
      cutAtLimit_(cutAtLimit),
      position_(static_cast<std::int64_t>(kHeaderSize)) {}

int SampleSource::Read(std::int64_t offset, unsigned char* out, std::size_t size,
                       std::size_t* got) {
  *got = 0;
  const std::int64_t at = static_cast<std::int64_t>(kHeaderSize) + offset;
  // Reads that follow on from each other never seek, which a pipe could not do.
  if (at != position_) {
    const int error = input_->Seek(at);
    if (error != 0) return error;
    position_ = at;
  }
  const int error = input_->Read(out, size, got);
  // Counted even when the read failed, since those bytes were consumed.
  position_ += static_cast<std::int64_t>(*got);
  if (error != 0) return error;
  if (*got < size) {
    const std::int64_t end = offset + static_cast<std::int64_t>(*got);
    // The smallest end wins: 5000, then 4000, leaves 4000.
    if (endSeen_ < 0 || end < endSeen_) endSeen_ = end;
  }
  return 0;
}

}  // namespace korvane
