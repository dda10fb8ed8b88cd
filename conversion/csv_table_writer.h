// Appends the CSV table of a loaded waveform to the output file, advancing
// ConversionProgress from 10 to 100 as the rows go out.
#pragma once

#include <atomic>
#include <cstdint>

#include "conversion/local_clock.h"
#include "conversion/table_output.h"

namespace korvane {

struct TableWriterOptions {
  LocalClock clock = nullptr;                  // null: the system's clock
  OpenTableOutputFunction openOutput = nullptr; // null: the real file
  const std::atomic<bool>* cancel = nullptr;    // true: stop and restore
};

enum class TableWriteStatus { kOk, kOpenFailed, kWriteFailed, kCancelled };

struct TableWriteResult {
  TableWriteStatus status = TableWriteStatus::kOk;
  int systemError = 0;
  std::int64_t rowsWritten = 0;
  std::int64_t bytesWritten = 0;
};

// On any failure after the open, the output file is restored to what it was
// before (cut back to its earlier length, or removed if this call created it).
TableWriteResult WriteCsvTableDetailed(const char* outputPath,
                                       const unsigned char* samples,
                                       const unsigned char* header,
                                       std::int64_t byteCount,
                                       const TableWriterOptions& options = {});

}  // namespace korvane

// True when the whole table was appended to outputPath; false when the file
// could not be opened or a write, flush or close failed.
bool WriteCsvTable(const char* outputPath, const unsigned char* samples,
                   const unsigned char* header, std::int64_t byteCount);
