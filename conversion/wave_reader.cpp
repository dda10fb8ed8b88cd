#include "conversion/wave_reader.h"

#include <cerrno>
#include <cstdio>

#include "conversion/platform_file.h"
#include "conversion/wave_header.h"

namespace korvane {

namespace {

// Reads until count bytes arrived or the file ended. A read error is reported
// as such: a conversion of a file whose medium failed must not look complete.
bool ReadFully(std::FILE* file, unsigned char* out, std::size_t count,
               std::size_t* arrived, int* error) {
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

}  // namespace

WaveReadResult ReadWaveFileDetailed(const char* path, unsigned char* samples,
                                    unsigned char* header) {
  WaveReadResult result;
  errno = 0;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    result.status = WaveReadStatus::kOpenFailed;
    result.systemError = errno != 0 ? errno : ENOENT;
    return result;
  }
  result.fileBytes = SizeOfOpenFile(file);

  std::size_t arrived = 0;
  int error = 0;
  if (!ReadFully(file, header, kHeaderSize, &arrived, &error)) {
    result.status = WaveReadStatus::kReadFailed;
    result.systemError = error;
  } else if (arrived < kHeaderSize) {
    result.status = WaveReadStatus::kTooShort;
  } else if (!ReadFully(file, samples, kSampleCapacity, &arrived, &error)) {
    result.status = WaveReadStatus::kReadFailed;
    result.systemError = error;
  } else {
    result.sampleBytes = static_cast<std::int64_t>(arrived);
    if (arrived == kSampleCapacity) {
      result.truncated = std::fgetc(file) != EOF;
    }
  }
  std::fclose(file);
  return result;
}

}  // namespace korvane

int ReadWaveFile(const char* path, unsigned char* samples, unsigned char* header) {
  const korvane::WaveReadResult result =
      korvane::ReadWaveFileDetailed(path, samples, header);
  if (result.status != korvane::WaveReadStatus::kOk) return -1;
  return static_cast<int>(result.sampleBytes);
}
