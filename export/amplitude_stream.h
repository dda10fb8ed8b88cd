// A record's amplitudes as float32 little-endian bytes, pulled by a reader
// that asks for the next bytes (a zip entry being written), although the
// samples can only be walked by VisitSampleBlocks, which pushes them. The
// walk runs on a thread of its own, a few blocks ahead of the reader, so
// memory stays at those blocks whatever the record's length.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "conversion/conversion_result.h"
#include "conversion/wave_record.h"
#include "export/stored_zip_archive.h"

namespace korvane {

// The float the legacy table formats for each sample (SampleAmplitude).
class AmplitudeStream {
 public:
  // Starts the walk over record, which must outlive the stream. cancel (may
  // be null) stops it.
  AmplitudeStream(const WaveRecord& record, const std::atomic<bool>* cancel);
  // Stops the walk where it is and waits for its thread.
  ~AmplitudeStream();

  // Copies the next amplitude bytes into out, at most capacity; returns how
  // many, 0 once all were given, or -1 after setting *failure (the input
  // failed, or cancel was set).
  std::int64_t Read(unsigned char* out, std::size_t capacity, ConversionResult* failure);

  AmplitudeStream(const AmplitudeStream&) = delete;
  AmplitudeStream& operator=(const AmplitudeStream&) = delete;

 private:
  struct Block {
    std::vector<unsigned char> bytes;
    std::size_t size = 0;
  };

  void Walk();

  const WaveRecord& record_;
  const std::atomic<bool>* cancel_;
  std::vector<Block> blocks_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::size_t> filled_;  // blocks ready for the reader, in order
  std::deque<std::size_t> free_;
  bool stop_ = false;      // the reader went away
  bool finished_ = false;  // the walk ended; walked_ says how
  ConversionResult walked_;
  std::size_t reading_ = 0;  // the block being read, when hasReading_
  bool hasReading_ = false;
  std::size_t readOffset_ = 0;
  std::thread walker_;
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

// Stores value's IEEE bits in 4 (8) bytes, least significant first.
inline void PutFloatLittleEndian(unsigned char* out, float value) {
  std::uint32_t bits;
  static_assert(sizeof(bits) == sizeof(value), "float is 32 bits");
  std::memcpy(&bits, &value, sizeof(bits));
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}
inline void PutDoubleLittleEndian(unsigned char* out, double value) {
  std::uint64_t bits;
  static_assert(sizeof(bits) == sizeof(value), "double is 64 bits");
  std::memcpy(&bits, &value, sizeof(bits));
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

}  // namespace korvane
