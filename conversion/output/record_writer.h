// The seam every output format plugs into. A format cuts the record's
// samples into blocks; WriteRecord reads each block's samples from the input
// (in order, one block at a time), formats the blocks on worker threads,
// appends them to the output strictly in order, moves ConversionProgress
// from 10 toward 100 as samples go out, and restores the output on any
// failure. A bounded ring of buffers carries the blocks, so memory stays the
// same whatever the input's size. The legacy CSV table (csv_table_writer.h)
// is one such format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/input/wave_record.h"
#include "conversion/job/conversion_options.h"
#include "conversion/job/conversion_result.h"

namespace korvane {

struct BlockLayout {
  std::int64_t sampleCount = 0;      // samples the table is made of
  std::int64_t samplesPerBlock = 1;  // every block but the last takes this many
  std::size_t blockCapacity = 0;     // bytes one formatted block may take
  // The format keeps state from one block to the next: its blocks are
  // formatted one at a time, in order.
  bool inOrder = false;
};

class RecordFormat {
 public:
  virtual ~RecordFormat() = default;
  virtual BlockLayout layout() const = 0;
  // Writes block `index` (made of samples, the record's samples index x
  // samplesPerBlock on, and anything the format puts before the first row
  // when index is 0) at out; returns one past its last byte. A block with
  // fewer than samplesPerBlock samples is the last one: the input may have
  // ended before sampleCount (then even with none). Called from several
  // threads at once for different blocks unless the layout says inOrder.
  // There is always a block 0, even for no samples.
  virtual char* FormatBlock(std::int64_t index, const SampleView& samples, char* out) const = 0;
  // The rows of the table of the first `samples` samples.
  virtual std::int64_t RowsOf(std::int64_t samples) const { return samples; }
};

// Appends format's blocks of record's samples to outputPath, created when
// missing (options: openOutput, cancel, workingMemory). status is kOk,
// kOutputOpenFailed, kOutputWriteFailed, kInputReadFailed, kBufferUnavailable
// or kCancelled with systemError; rowsWritten and bytesWritten are those of a
// complete output, 0 after a failure, and sampleBytesRead the whole samples
// converted (fewer than the record holds when its input ended early).
ConversionResult WriteRecord(const WaveRecord& record, const RecordFormat& format,
                             const char* outputPath, const ConversionOptions& options);

}  // namespace korvane
