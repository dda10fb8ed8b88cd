/*
 * Hands out a record's samples block by block, from memory or from its source. VisitSampleBlocks
 * walks from the first sample on and calls ReadSampleBlock for each step, which decides where the
 * bytes come from and reports an early end of the input.
 */
#include "conversion/input/sample_blocks.h"

#include <vector>

#include "conversion/input/sample_source.h"

namespace korvane {

int ReadSampleBlock(const WaveRecord& record, std::int64_t first, std::int64_t count,
                    unsigned char* buffer, SampleView* block, bool* ended) {
  const SampleView& all = record.samples;
  *block = all;
  *ended = false;
  // Clamped to the record: of 1000 samples, first 900 with count 200 gives 100, and first 1000
  // gives 0.
  if (first + count > all.count) count = all.count > first ? all.count - first : 0;
  if (all.bytes != nullptr) {
    block->bytes = all.bytes + first * all.width;
    block->count = count;
    return 0;
  }
  if (!record.source) {  // only the header was read: no samples to give
    block->count = 0;
    *ended = true;
    return 0;
  }
  const std::size_t size = static_cast<std::size_t>(count) * static_cast<std::size_t>(all.width);
  std::size_t got = 0;
  const int error =
      record.source->Read(WholeRecordIndex(record, first) * all.width, buffer, size, &got);
  block->bytes = buffer;
  // Drops a sample cut in half: 10 bytes of 4-byte samples make 2.
  block->count = static_cast<std::int64_t>(got) / all.width;
  *ended = got < size;
  return error;
}

ConversionResult VisitSampleBlocks(const WaveRecord& record, std::int64_t samplesPerBlock,
                                   const SampleBlockVisitor& visit) {
  const SampleView& all = record.samples;
  const std::int64_t blockSamples = all.count < samplesPerBlock ? all.count : samplesPerBlock;
  // Samples in memory are pointed at directly, so they need no buffer.
  std::vector<unsigned char> buffer(
      all.bytes != nullptr ? 0 : static_cast<std::size_t>(blockSamples * all.width));
  ConversionResult result;
  std::int64_t first = 0;
  bool ended = false;
  while (first < all.count && !ended) {
    SampleView block;
    const int error =
        ReadSampleBlock(record, first, samplesPerBlock, buffer.data(), &block, &ended);
    if (error != 0) {
      result.status = ConversionStatus::kInputReadFailed;
      result.systemError = error;
      return result;
    }
    if (block.count > 0) {
      // A short last block is still visited before ended stops the loop.
      ConversionResult visited = visit(first, block);
      if (!visited.ok()) return visited;
    }
    // Advances by what arrived, so sampleBytesRead below counts whole samples only.
    first += block.count;
  }
  result.sampleBytesRead = first * all.width;
  return result;
}

}  // namespace korvane
