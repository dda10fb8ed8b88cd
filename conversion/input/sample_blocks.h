// Sequential access to a record's samples in blocks, for writers that take
// them once from first to last (the binary exports, summaries). Writers go
// through this instead of the sample view, so that where the samples come
// from (memory, or the file as it is read) is decided in one place.
#pragma once

#include <cstdint>
#include <functional>

#include "conversion/input/wave_record.h"
#include "conversion/job/conversion_result.h"

namespace korvane {

// Called with the samples firstSample .. firstSample + block.count - 1, in
// order; block.bytes is valid only during the call. A result that is not ok
// stops the walk and is returned as it is.
using SampleBlockVisitor =
    std::function<ConversionResult(std::int64_t firstSample, const SampleView& block)>;

// Visits record's samples in blocks of at most samplesPerBlock (> 0). Returns
// the visitor's first failure, a read failure of the input, or kOk with
// sampleBytesRead set to the sample bytes visited (which can be fewer than
// the record announced when its file shrank meanwhile).
ConversionResult VisitSampleBlocks(const WaveRecord& record, std::int64_t samplesPerBlock,
                                   const SampleBlockVisitor& visit);

// Points *block at record's samples first .. first + count - 1: in memory
// where the record holds them, else read from its input into buffer (count
// x sample width bytes). Where the input ends early, the block holds the
// whole samples that arrived and *ended is set. Returns 0 or the system's
// error code of a failed read.
int ReadSampleBlock(const WaveRecord& record, std::int64_t first, std::int64_t count,
                    unsigned char* buffer, SampleView* block, bool* ended);

}  // namespace korvane
