// The steps every writer that hands its output to a library by name shares
// (the workbook, mat, wav): where the library writes, the conversion's local
// time, and the end, where the finished file takes its name.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "conversion/conversion_result.h"
#include "conversion/convert.h"
#include "conversion/local_clock.h"
#include "conversion/table_output.h"

namespace korvane {

// The name the library writes to: the temporary file, or the output itself
// for a device given with --overwrite, which has no temporary file.
inline std::string NameToWrite(const NewFileOutput& output, const char* outputPath) {
  return output.temporaryPath().empty() ? std::string(outputPath) : output.temporaryPath();
}

// The local time of the conversion (options.clock, or this machine's), the
// placeholders when it is not available.
inline LocalDateTime ConversionTime(const ConversionOptions& options) {
  LocalDateTime now;
  const LocalClock clock = options.clock != nullptr ? options.clock : &ReadSystemLocalClock;
  if (!clock(&now)) now = LocalDateTime{};
  return now;
}

// Once the library has closed written (the file NameToWrite gave): unless
// the caller cancelled, gives the file its name, sets *bytesWritten to its
// size (0 when the system cannot tell) and *progress to 100.
// Returns kOk, or kCancelled or kOutputWriteFailed with *systemError set; the
// caller then discards the output.
inline ConversionStatus FinishNamedFile(NewFileOutput& output, const std::string& written,
                                        const ConversionOptions& options,
                                        std::atomic<int>* progress, std::int64_t* bytesWritten,
                                        int* systemError) {
  if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed)) {
    *systemError = 0;
    return ConversionStatus::kCancelled;
  }
  std::error_code sizeUnknown;
  const std::uintmax_t size = std::filesystem::file_size(written, sizeUnknown);
  *systemError = output.Finish();
  if (*systemError != 0) return ConversionStatus::kOutputWriteFailed;
  progress->store(100, std::memory_order_relaxed);
  *bytesWritten = sizeUnknown ? 0 : static_cast<std::int64_t>(size);
  return ConversionStatus::kOk;
}

}  // namespace korvane
