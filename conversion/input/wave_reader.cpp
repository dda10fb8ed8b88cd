#include "conversion/input/wave_reader.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "conversion/input/sample_source.h"
#include "conversion/input/stream_input.h"

namespace korvane {

namespace {

// Counts the bytes left in a stream whose size the system cannot tell.
int CountRemainingBytes(WaveInput* input, std::int64_t* count) {
  std::vector<unsigned char> chunk(65536);
  for (;;) {
    std::size_t got = 0;
    const int error = input->Read(chunk.data(), chunk.size(), &got);
    *count += static_cast<std::int64_t>(got);
    if (error != 0) return error;
    if (got < chunk.size()) return 0;
  }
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
// measures 0 sample bytes). Null on a read or copy failure.
std::unique_ptr<WaveInput> PrepareStream(std::unique_ptr<WaveInput> stream, StreamHandling streams,
                                         const WaveHeader& header, std::int64_t sampleByteLimit,
                                         ConversionResult* result) {
  int error = 0;
  std::unique_ptr<WaveInput> prepared;
  if (streams == StreamHandling::kCountFirst) {
    prepared =
        CopyToTemporaryFile(std::move(stream), header.bytes, kHeaderSize, sampleByteLimit, &error);
    if (prepared) result->inputBytes = prepared->Size();
  } else {
    bool empty = false;
    prepared = LookAhead(std::move(stream), &empty, &error);
    if (prepared && empty) result->inputBytes = static_cast<std::int64_t>(kHeaderSize);
  }
  if (!prepared) {
    result->status = ConversionStatus::kInputReadFailed;
    result->systemError = error != 0 ? error : EIO;
  }
  return prepared;
}

}  // namespace

ConversionResult OpenWave(const char* path, std::int64_t sampleByteLimit,
                          OpenWaveInputFunction open, WaveRecord* record, StreamHandling streams) {
  ConversionResult result;
  WaveHeader header{};
  std::unique_ptr<WaveInput> input = OpenWithHeader(path, open, false, &header, &result);
  if (input && result.inputBytes < 0) {
    input = PrepareStream(std::move(input), streams, header, sampleByteLimit, &result);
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
                                OpenWaveInputFunction open) {
  ConversionResult result;
  WaveHeader header{};
  std::unique_ptr<WaveInput> input = OpenWithHeader(path, open, true, &header, &result);
  if (input) {
    std::int64_t inputBytes = result.inputBytes;
    if (inputBytes < 0) {
      // Only a header read alone spends a pass on measuring a pipe.
      std::int64_t rest = 0;
      const int error = CountRemainingBytes(input.get(), &rest);
      if (error != 0) {
        result.status = ConversionStatus::kInputReadFailed;
        result.systemError = error;
      }
      inputBytes = static_cast<std::int64_t>(kHeaderSize) + rest;
      result.inputBytes = inputBytes;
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
