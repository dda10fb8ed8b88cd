#include "export/amplitude_stream.h"

#include <algorithm>
#include <cerrno>

#include "conversion/input/sample_blocks.h"
#include "export/sample_values.h"

namespace korvane {

namespace {

// Sample bytes read from the input at a time, which stay in the cache while
// they are converted piece by piece: 512 KiB took a little less time than
// 128 KiB (fewer reads, each dear under a hypervisor).
constexpr std::int64_t kBlockBytes = 1 << 19;

bool Cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

}  // namespace

AmplitudeStream::AmplitudeStream(const WaveRecord& record, const std::atomic<bool>* cancel)
    : record_(record), cancel_(cancel) {
  block_.width = record.samples.width;
  if (record.samples.bytes == nullptr) {
    buffer_ = AllocateRingMemory(static_cast<std::size_t>(kBlockBytes));
  }
}

AmplitudeStream::~AmplitudeStream() = default;

bool AmplitudeStream::Fill(ConversionResult* failure) {
  if (block_.count > 0 || ended_) return true;
  const int error =
      ReadSampleBlock(record_, next_, kBlockBytes / block_.width, buffer_.get(), &block_, &ended_);
  if (error != 0) {
    *failure = ConversionResult{};
    failure->status = ConversionStatus::kInputReadFailed;
    failure->systemError = error;
    return false;
  }
  if (block_.count == 0) ended_ = true;
  return true;
}

std::int64_t AmplitudeStream::Read(unsigned char* out, std::size_t capacity,
                                   ConversionResult* failure) {
  if (Cancelled(cancel_)) {
    *failure = ConversionResult{};
    failure->status = ConversionStatus::kCancelled;
    return -1;
  }
  const double step = record_.quantities.amplitudeStep;
  std::size_t done = 0;
  while (done < capacity) {
    if (splitLeft_ > 0) {
      const std::size_t count = std::min(splitLeft_, capacity - done);
      std::memcpy(out + done, split_ + (4 - splitLeft_), count);
      splitLeft_ -= count;
      done += count;
      continue;
    }
    if (!Fill(failure)) return -1;
    if (block_.count == 0) break;  // the end of the samples
    std::int64_t whole =
        std::min<std::int64_t>(block_.count, static_cast<std::int64_t>((capacity - done) / 4));
    SampleView part = block_;
    if (whole > 0) {
      part.count = whole;
      PutSampleAmplitudes(step, part, out + done);
      done += static_cast<std::size_t>(4 * whole);
    } else {
      // Room for part of a float: the rest goes out with the next read.
      whole = 1;
      part.count = 1;
      PutSampleAmplitudes(step, part, split_);
      splitLeft_ = 4;
    }
    block_.bytes += whole * block_.width;
    block_.count -= whole;
    next_ += whole;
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
      // The input ended before the samples its header announced: it shrank
      // after it was opened.
      *failure = ConversionResult{};
      failure->status = ConversionStatus::kInputShrank;
      return -1;
    }
    done += static_cast<std::size_t>(count);
  }
  sent_ += done;
  return static_cast<std::int64_t>(done);
}

}  // namespace korvane
