#include "export/amplitude_stream.h"

#include <algorithm>
#include <cerrno>

#include "conversion/sample_blocks.h"

namespace korvane {

namespace {

// Samples per block handed from the walk to the reader, and blocks in
// flight: 1 MiB of floats in all.
constexpr std::int64_t kBlockSamples = 65536;
constexpr std::size_t kBlocks = 4;

bool Cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

ConversionResult CancelledResult() {
  ConversionResult result;
  result.status = ConversionStatus::kCancelled;
  return result;
}

// The samples of block as the floats the legacy table formats.
void PutAmplitudes(const SampleView& block, double amplitudeStep, unsigned char* out) {
  // AmplitudeOf16/32 end in a float widened to double: narrowing is exact.
  if (block.width == 4) {
    for (std::int64_t i = 0; i < block.count; ++i) {
      PutFloatLittleEndian(out + 4 * i, static_cast<float>(AmplitudeOf32(Sample32At(block.bytes, i),
                                                                         amplitudeStep)));
    }
  } else {
    for (std::int64_t i = 0; i < block.count; ++i) {
      PutFloatLittleEndian(out + 4 * i, static_cast<float>(AmplitudeOf16(Sample16At(block.bytes, i),
                                                                         amplitudeStep)));
    }
  }
}

}  // namespace

AmplitudeStream::AmplitudeStream(const WaveRecord& record, const std::atomic<bool>* cancel)
    : record_(record), cancel_(cancel), blocks_(kBlocks) {
  for (std::size_t i = 0; i < kBlocks; ++i) {
    blocks_[i].bytes.resize(4 * kBlockSamples);
    free_.push_back(i);
  }
  walker_ = std::thread([this] { Walk(); });
}

AmplitudeStream::~AmplitudeStream() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  walker_.join();
}

void AmplitudeStream::Walk() {
  const double step = record_.quantities.amplitudeStep;
  const ConversionResult walked =
      VisitSampleBlocks(record_, kBlockSamples, [&](std::int64_t, const SampleView& block) {
        std::size_t index = 0;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          changed_.wait(lock, [&] { return stop_ || !free_.empty(); });
          if (stop_) return CancelledResult();
          index = free_.front();
          free_.pop_front();
        }
        if (Cancelled(cancel_)) return CancelledResult();
        PutAmplitudes(block, step, blocks_[index].bytes.data());
        blocks_[index].size = static_cast<std::size_t>(4 * block.count);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          filled_.push_back(index);
        }
        changed_.notify_all();
        return ConversionResult{};
      });
  {
    std::lock_guard<std::mutex> lock(mutex_);
    walked_ = walked;
    finished_ = true;
  }
  changed_.notify_all();
}

std::int64_t AmplitudeStream::Read(unsigned char* out, std::size_t capacity,
                                   ConversionResult* failure) {
  if (Cancelled(cancel_)) {
    *failure = CancelledResult();
    return -1;
  }
  std::size_t done = 0;
  while (done < capacity) {
    if (hasReading_ && readOffset_ < blocks_[reading_].size) {
      const std::size_t count = std::min(capacity - done, blocks_[reading_].size - readOffset_);
      std::memcpy(out + done, blocks_[reading_].bytes.data() + readOffset_, count);
      readOffset_ += count;
      done += count;
      continue;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (hasReading_) {
      free_.push_back(reading_);
      hasReading_ = false;
      changed_.notify_all();
    }
    if (done > 0 && filled_.empty()) break;  // give what there is rather than wait
    changed_.wait(lock, [&] { return !filled_.empty() || finished_; });
    if (filled_.empty()) {
      if (walked_.ok()) break;  // the end of the samples
      *failure = walked_;
      return -1;
    }
    reading_ = filled_.front();
    filled_.pop_front();
    hasReading_ = true;
    readOffset_ = 0;
  }
  return static_cast<std::int64_t>(done);
}

std::int64_t AmplitudeEntry::Read(unsigned char* out, std::size_t capacity,
                                  ConversionResult* failure) {
  const std::uint64_t wanted = std::min<std::uint64_t>(capacity, bytes_ - sent_);
  std::size_t done = 0;
  while (done < wanted) {
    const std::int64_t count = stream_->Read(out + done, wanted - done, failure);
    if (count < 0) return -1;
    if (count == 0) {
      // The input ended before the samples its header announced.
      *failure = ConversionResult{};
      failure->status = ConversionStatus::kInputReadFailed;
      failure->systemError = ENODATA;
      return -1;
    }
    done += static_cast<std::size_t>(count);
  }
  sent_ += done;
  return static_cast<std::int64_t>(done);
}

}  // namespace korvane
