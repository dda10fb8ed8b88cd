// The seam every output format plugs into. A format cuts the loaded record
// into blocks of rows; WriteRecord formats the blocks on worker threads,
// appends them to the output strictly in order, moves ConversionProgress
// from 10 toward 100 as rows go out, and restores the output on any failure.
// The legacy CSV table (csv_table_writer.h) is one such format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/conversion_result.h"
#include "conversion/convert.h"

namespace korvane {

struct BlockLayout {
  std::int64_t rowCount = 0;      // sample rows in the output
  std::int64_t rowsPerBlock = 1;  // every block but the last holds this many
  std::size_t blockCapacity = 0;  // bytes one formatted block may take
};

class RecordFormat {
 public:
  virtual ~RecordFormat() = default;
  virtual BlockLayout layout() const = 0;
  // Writes block `index` (rows index x rowsPerBlock on, and anything the
  // format puts before the first row when index is 0) at out; returns one
  // past its last byte. Called from several threads at once for different
  // blocks. There is always a block 0, even for no rows.
  virtual char* FormatBlock(std::int64_t index, char* out) const = 0;
};

// Appends format's blocks to outputPath, created when missing (options:
// openOutput and cancel). status is kOk, kOutputOpenFailed,
// kOutputWriteFailed or kCancelled with systemError; rowsWritten and
// bytesWritten are those of a complete output, 0 after a failure.
ConversionResult WriteRecord(const RecordFormat& format, const char* outputPath,
                             const ConversionOptions& options);

}  // namespace korvane
