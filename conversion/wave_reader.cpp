#include "conversion/wave_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "conversion/open_file_size.h"

namespace korvane {

namespace {

// Reads until count bytes arrived or the file ended. A read error is reported
// as such: a conversion of a file whose medium failed must not look complete.
bool ReadFully(std::FILE* file, unsigned char* out, std::size_t count, std::size_t* arrived,
               int* error) {
  *arrived = 0;
  while (*arrived < count) {
    errno = 0;
    const std::size_t got = std::fread(out + *arrived, 1, count - *arrived, file);
    *arrived += got;
    if (got == 0) {
      if (std::ferror(file)) {
        *error = errno != 0 ? errno : EIO;
        return false;
      }
      break;
    }
  }
  return true;
}

// Counts the bytes left in a stream whose size the system cannot tell;
// false on a read error.
bool CountRemainingBytes(std::FILE* file, std::int64_t* count, int* error) {
  char chunk[65536];
  for (;;) {
    errno = 0;
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
    *count += static_cast<std::int64_t>(got);
    if (got < sizeof chunk) {
      if (!std::ferror(file)) return true;
      *error = errno != 0 ? errno : EIO;
      return false;
    }
  }
}

// The header of path, then the samples into samples, or (when samples is
// null) only the measure of the sample area.
ConversionResult Load(const char* path, unsigned char* samples, WaveHeader* header) {
  ConversionResult result;
  result.inputBytes = -1;
  errno = 0;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    result.status = ConversionStatus::kInputOpenFailed;
    result.systemError = errno != 0 ? errno : ENOENT;
    return result;
  }
  result.inputBytes = SizeOfOpenFile(file);
  // Only a header read alone spends a pass on measuring a pipe; a conversion
  // reads what it needs and leaves the size unknown.
  const bool measureStream = samples == nullptr && result.inputBytes < 0;

  std::size_t arrived = 0;
  int error = 0;
  std::int64_t rest = 0;
  if (!ReadFully(file, header->bytes, kHeaderSize, &arrived, &error)) {
    result.status = ConversionStatus::kInputReadFailed;
    result.systemError = error;
  } else if (arrived < kHeaderSize) {
    result.status = ConversionStatus::kInputTooShort;
    if (measureStream) result.inputBytes = static_cast<std::int64_t>(arrived);
  } else if (samples != nullptr) {
    if (!ReadFully(file, samples, kSampleCapacity, &arrived, &error)) {
      result.status = ConversionStatus::kInputReadFailed;
      result.systemError = error;
    } else {
      result.sampleBytesRead = static_cast<std::int64_t>(arrived);
      if (arrived == kSampleCapacity) result.samplesTruncated = std::fgetc(file) != EOF;
    }
  } else if (measureStream && !CountRemainingBytes(file, &rest, &error)) {
    result.status = ConversionStatus::kInputReadFailed;
    result.systemError = error;
  } else {
    if (measureStream) result.inputBytes = static_cast<std::int64_t>(kHeaderSize) + rest;
    const std::int64_t area = result.inputBytes - static_cast<std::int64_t>(kHeaderSize);
    const auto cap = static_cast<std::int64_t>(kSampleCapacity);
    result.sampleBytesRead = area < cap ? area : cap;
    result.samplesTruncated = area > cap;
  }
  std::fclose(file);
  return result;
}

}  // namespace

ConversionResult LoadWave(const char* path, unsigned char* samples, WaveRecord* record) {
  WaveHeader header{};
  const ConversionResult result = Load(path, samples, &header);
  *record = MakeWaveRecord(header, samples, result.ok() ? result.sampleBytesRead : 0);
  return result;
}

ConversionResult LoadWaveHeader(const char* path, WaveRecord* record) {
  WaveHeader header{};
  const ConversionResult result = Load(path, nullptr, &header);
  *record = MakeWaveRecord(header, nullptr, result.ok() ? result.sampleBytesRead : 0);
  return result;
}

}  // namespace korvane

int ReadWaveFile(const char* path, unsigned char* samples, unsigned char* header) {
  korvane::WaveRecord record;
  const korvane::ConversionResult result = korvane::LoadWave(path, samples, &record);
  // Copied before the status is looked at, so header is written on failure too: all zeros when the
  // file could not be opened.
  std::memcpy(header, record.header.bytes, korvane::kHeaderSize);
  if (!result.ok()) return -1;
  // At most 0x10000000, or 268435456, which a 32-bit int holds.
  return static_cast<int>(result.sampleBytesRead);
}
