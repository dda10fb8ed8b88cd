// What a conversion, or a step of one (loading, writing), did: in enough
// detail for a caller to word why it failed.
#pragma once

#include <cstdint>

namespace korvane {

enum class ConversionStatus {
  kOk,
  kInputOpenFailed,    // missing, a folder, no permission; systemError set
  kInputReadFailed,    // a read error (not the end of the file); systemError set
  kInputTooShort,      // fewer bytes than the 200-byte header
  kNoSamples,          // a header and nothing after it
  kBufferUnavailable,  // the working memory could not be had
  kOutputOpenFailed,   // systemError set
  kOutputWriteFailed,  // write, flush or close failed; systemError set
  kCancelled,          // the caller asked to stop; the output was restored
  kNoSampleRate,       // the time step gives no sample rate the format can hold
  kTooLargeForFormat,  // a column past what the format holds (mat: Level 5 with no 7.3 writer)
  kInputShrank,        // the input ended before the samples a format had already sized for
  kStreamCopyFailed,   // a stream's temporary copy could not be made or written; systemError set
};

struct ConversionResult {
  ConversionStatus status = ConversionStatus::kOk;
  int systemError = 0;               // errno-style code, 0 when none
  std::int64_t inputBytes = 0;       // bytes the input held (-1 when unknown)
  std::int64_t sampleBytesRead = 0;  // sample bytes converted
  bool samplesTruncated = false;     // the sample area went past the cap
  int sampleWidth = 0;               // bytes per sample, once the header was read
  // The input grew or shrank while it was read: it was converted as far as
  // it had been read (sampleBytesRead) and was inputBytesAtEnd bytes long
  // then (-1 when unknown).
  bool inputResized = false;
  std::int64_t inputBytesAtEnd = -1;
  std::int64_t rowsWritten = 0;   // sample rows in the table
  std::int64_t bytesWritten = 0;  // table bytes appended to the output

  bool ok() const { return status == ConversionStatus::kOk; }
};

}  // namespace korvane
