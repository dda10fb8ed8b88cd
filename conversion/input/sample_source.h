// Where a streamed record's samples come from: its open input, read in
// order as the conversion needs them. It remembers where the input ended
// early, so that the conversion can tell a file that shrank while it was
// read, and how large the file was to begin with, to tell one that grew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "conversion/job/wave_input.h"

namespace korvane {

class SampleSource {
 public:
  // input stands just after the header. inputBytes is its size when opened
  // (-1 when unknown); plannedBytes the sample bytes the record announces;
  // cutAtLimit whether the input held more than those, which were all the
  // limit let the record read (false when unknown: a stream read as it
  // comes).
  SampleSource(std::unique_ptr<WaveInput> input, std::int64_t inputBytes, std::int64_t plannedBytes,
               bool cutAtLimit);

  // Reads the sample bytes offset .. offset + size - 1 into out; *got is less
  // than size only where the input ended. 0 or the system's error code.
  // One caller at a time.
  int Read(std::int64_t offset, unsigned char* out, std::size_t size, std::size_t* got);

  // The sample bytes up to where a read found the input's end, or -1 when
  // every read got what it asked for.
  std::int64_t endSeen() const { return endSeen_; }
  std::int64_t inputBytes() const { return inputBytes_; }
  std::int64_t plannedBytes() const { return plannedBytes_; }
  bool cutAtLimit() const { return cutAtLimit_; }
  // The input's size now (-1 when unknown).
  std::int64_t CurrentInputBytes() { return input_->Size(); }

 private:
  std::unique_ptr<WaveInput> input_;
  std::int64_t inputBytes_;
  std::int64_t plannedBytes_;
  bool cutAtLimit_;
  std::int64_t position_;  // of the input, from its start
  std::int64_t endSeen_ = -1;
};

}  // namespace korvane
