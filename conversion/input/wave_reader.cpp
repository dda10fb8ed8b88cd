#include "conversion/input/wave_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "conversion/input/sample_source.h"
#include "conversion/input/stream_input.h"

namespace korvane {

namespace {

// Counts the bytes left in a stream whose size the system cannot tell, as
// far as most (an endless stream stops there) or until cancel is set.
ConversionStatus CountRemainingBytes(WaveInput* input, std::int64_t most,
                                     const std::atomic<bool>* cancel, std::int64_t* count,
                                     int* error) {
  std::vector<unsigned char> chunk(65536);
  while (*count < most) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
      return ConversionStatus::kCancelled;
    }
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::int64_t>(most - *count, static_cast<std::int64_t>(chunk.size())));
    std::size_t got = 0;
    *error = input->Read(chunk.data(), want, &got);
    *count += static_cast<std::int64_t>(got);
    if (*error != 0) return ConversionStatus::kInputReadFailed;
    if (got < want) break;
  }
  return ConversionStatus::kOk;
}

// The sample bytes read of a stream to tell whether it goes on past the
// limit: one more than it.
std::int64_t LimitAndOneMore(std::int64_t sampleByteLimit) {
  return sampleByteLimit < kNoSampleByteLimit ? sampleByteLimit + 1 : kNoSampleByteLimit;
}

// The input and its header; result.inputBytes is its size (-1 unknown, but
// with measureStream the length of a stream that ends within the header).
std::unique_ptr<WaveInput> OpenWithHeader(const char* path, OpenWaveInputFunction open,
                                          bool measureStream, WaveHeader* header,
                                          ConversionResult* result) {
  result->inputBytes = -1;
  int error = 0;
  std::unique_ptr<WaveInput> input = (open != nullptr ? open : &OpenFileWaveInput)(path, &error);
  if (!input) {
    result->status = ConversionStatus::kInputOpenFailed;
    result->systemError = error != 0 ? error : ENOENT;
    return nullptr;
  }
  result->inputBytes = input->Size();
  std::size_t arrived = 0;
  error = input->Read(header->bytes, kHeaderSize, &arrived);
  if (error != 0) {
    result->status = ConversionStatus::kInputReadFailed;
    result->systemError = error;
    return nullptr;
  }
  if (arrived < kHeaderSize) {
    result->status = ConversionStatus::kInputTooShort;
    if (measureStream && result->inputBytes < 0) {
      result->inputBytes = static_cast<std::int64_t>(arrived);
    }
    return nullptr;
  }
  return input;
}

// The sample bytes a conversion reads of a file of inputBytes bytes.
void MeasureSampleArea(std::int64_t inputBytes, std::int64_t limit, ConversionResult* result) {
  const std::int64_t area = inputBytes - static_cast<std::int64_t>(kHeaderSize);
  result->sampleBytesRead = area < limit ? area : limit;
  result->samplesTruncated = area > limit;
}

// A stream of unknown size, after its header, ready for the conversion:
// copied into a temporary file (result.inputBytes then is its size), or with
// its first sample byte read ahead (an empty one
// measures 0 sample bytes). Null on a read or copy failure, or when cancel
// was set during the copy.
std::unique_ptr<WaveInput> PrepareStream(std::unique_ptr<WaveInput> stream, StreamHandling streams,
                                         const WaveHeader& header, std::int64_t sampleByteLimit,
                                         const std::atomic<bool>* cancel,
                                         ConversionResult* result) {
  std::unique_ptr<WaveInput> prepared;
  if (streams == StreamHandling::kCountFirst) {
    prepared = CopyToTemporaryFile(std::move(stream), header.bytes, kHeaderSize, sampleByteLimit,
                                   cancel, result);
    if (prepared) result->inputBytes = prepared->Size();
  } else {
    int error = 0;
    bool empty = false;
    prepared = LookAhead(std::move(stream), &empty, &error);
    if (prepared && empty) result->inputBytes = static_cast<std::int64_t>(kHeaderSize);
    if (!prepared) {
      result->status = ConversionStatus::kInputReadFailed;
      result->systemError = error != 0 ? error : EIO;
    }
  }
  return prepared;
}

}  // namespace

ConversionResult OpenWave(const char* path, std::int64_t sampleByteLimit,
                          OpenWaveInputFunction open, WaveRecord* record, StreamHandling streams,
                          const std::atomic<bool>* cancel) {
  ConversionResult result;
  WaveHeader header{};
  std::unique_ptr<WaveInput> input = OpenWithHeader(path, open, false, &header, &result);
  const bool stream = input && result.inputBytes < 0;
  if (stream) {
    input = PrepareStream(std::move(input), streams, header, sampleByteLimit, cancel, &result);
  }
  if (!input) {
    *record = MakeWaveRecord(header, nullptr, 0);
    return result;
  }
  if (result.inputBytes >= 0) {
    MeasureSampleArea(result.inputBytes, sampleByteLimit, &result);
  } else {
    result.sampleBytesRead = sampleByteLimit;  // until the stream ends
  }
  *record = MakeWaveRecord(header, nullptr, result.sampleBytesRead);
  result.sampleWidth = record->samples.width;
  record->source = std::make_shared<SampleSource>(std::move(input), result.inputBytes,
                                                  result.sampleBytesRead, result.samplesTruncated);
  // A stream copied as far as the limit and a byte more went on past it:
  // how far, nobody knows. (Its copy's size stays the source's.)
  if (stream && result.samplesTruncated) result.inputBytes = -1;
  return result;
}

ConversionResult LoadWave(const char* path, unsigned char* samples, WaveRecord* record) {
  ConversionResult result;
  WaveHeader header{};
  std::unique_ptr<WaveInput> input = OpenWithHeader(path, nullptr, false, &header, &result);
  if (input) {
    std::size_t arrived = 0;
    const int error = input->Read(samples, kSampleCapacity, &arrived);
    if (error != 0) {
      result.status = ConversionStatus::kInputReadFailed;
      result.systemError = error;
    } else {
      result.sampleBytesRead = static_cast<std::int64_t>(arrived);
      unsigned char next = 0;
      if (arrived == kSampleCapacity) {
        result.samplesTruncated = input->Read(&next, 1, &arrived) == 0 && arrived == 1;
      }
    }
  }
  *record = MakeWaveRecord(header, samples, result.ok() ? result.sampleBytesRead : 0);
  return result;
}

ConversionResult LoadWaveHeader(const char* path, WaveRecord* record, std::int64_t sampleByteLimit,
                                OpenWaveInputFunction open, const std::atomic<bool>* cancel) {
  ConversionResult result;
  WaveHeader header{};
  std::unique_ptr<WaveInput> input = OpenWithHeader(path, open, true, &header, &result);
  if (input) {
    std::int64_t inputBytes = result.inputBytes;
    if (inputBytes < 0) {
      // Only a header read alone spends a pass on measuring a pipe, and
      // reads no further than a conversion would.
      std::int64_t rest = 0;
      int error = 0;
      result.status =
          CountRemainingBytes(input.get(), LimitAndOneMore(sampleByteLimit), cancel, &rest, &error);
      result.systemError = error;
      inputBytes = static_cast<std::int64_t>(kHeaderSize) + rest;
      // One that went on past the limit has no size anybody knows.
      result.inputBytes = rest > sampleByteLimit ? -1 : inputBytes;
    }
    if (result.ok()) MeasureSampleArea(inputBytes, sampleByteLimit, &result);
  }
  *record = MakeWaveRecord(header, nullptr, result.ok() ? result.sampleBytesRead : 0);
  return result;
}

}  // namespace korvane

int ReadWaveFile(const char* path, unsigned char* samples, unsigned char* header) {
  korvane::WaveRecord record;
  const korvane::ConversionResult result = korvane::LoadWave(path, samples, &record);
  std::memcpy(header, record.header.bytes, korvane::kHeaderSize);
  if (!result.ok()) return -1;
  return static_cast<int>(result.sampleBytesRead);
}
