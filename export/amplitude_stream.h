// A record's amplitudes as float32 little-endian bytes, pulled by a reader
// that asks for the next bytes (a zip entry being written). The samples are
// read a block at a time (sample_blocks.h) and converted straight into the
// reader's bytes, so memory stays at one block whatever the record's length.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "conversion/job/conversion_result.h"
#include "conversion/input/wave_record.h"
#include "export/ring_memory.h"
#include "export/stored_zip_archive.h"

namespace korvane {

// The float the legacy table formats for each sample (SampleAmplitude).
class AmplitudeStream {
 public:
  // Reads from record, which must outlive the stream. cancel (may be null)
  // stops it.
  AmplitudeStream(const WaveRecord& record, const std::atomic<bool>* cancel);
  ~AmplitudeStream();

  // Puts the next amplitude bytes into out, at most capacity; returns how
  // many, 0 once all were given, or -1 after setting *failure (the input
  // failed, or cancel was set).
  std::int64_t Read(unsigned char* out, std::size_t capacity, ConversionResult* failure);

  AmplitudeStream(const AmplitudeStream&) = delete;
  AmplitudeStream& operator=(const AmplitudeStream&) = delete;

 private:
  // Makes samples available from next_ on; false after setting *failure.
  bool Fill(ConversionResult* failure);

  const WaveRecord& record_;
  const std::atomic<bool>* cancel_;
  RingMemory buffer_;            // for samples read from the input
  SampleView block_;             // samples read and not yet given
  std::int64_t next_ = 0;        // the record's sample at block_.bytes
  bool ended_ = false;           // the input has no more samples
  unsigned char split_[4] = {};  // a float given in part
  std::size_t splitLeft_ = 0;    // its bytes not yet given
};

// The next `bytes` amplitude bytes of stream as a zip entry; an input that
// ends before them fails as kInputReadFailed (ENODATA).
class AmplitudeEntry final : public ZipEntryProducer {
 public:
  AmplitudeEntry(AmplitudeStream* stream, std::uint64_t bytes) : stream_(stream), bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_; }
  std::int64_t Read(unsigned char* out, std::size_t capacity, ConversionResult* failure) override;

 private:
  AmplitudeStream* stream_;
  std::uint64_t bytes_;
  std::uint64_t sent_ = 0;
};

}  // namespace korvane
