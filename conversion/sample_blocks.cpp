/*
 * Walks a record's samples in consecutive blocks, each a view into the same memory rather than a
 * copy.
 */
#include "conversion/sample_blocks.h"

namespace korvane {

// samplesPerBlock must be at least 1 or the loop cannot advance. Ten samples in fours are visited
// as 4, 4 and 2.
ConversionResult VisitSampleBlocks(const WaveRecord& record, std::int64_t samplesPerBlock,
                                   const SampleBlockVisitor& visit) {
  const SampleView& all = record.samples;
  std::int64_t first = 0;
  while (first < all.count) {
    SampleView block = all;
    block.bytes = all.bytes + first * all.width;
    block.count = all.count - first < samplesPerBlock ? all.count - first : samplesPerBlock;
    ConversionResult visited = visit(first, block);
    if (!visited.ok()) return visited;
    first += block.count;
  }
  ConversionResult result;
  result.sampleBytesRead = first * all.width;
  return result;
}

}  // namespace korvane
