// A record's samples converted a block at a time (into the values a writer
// stores) on a thread of its own, while the caller hands the blocks before
// them to a library that writes them: reading the input and converting on
// one core, the kernel's copying into the file on the other. The blocks come
// from a small ring; each side sleeps only when the ring is full (empty for
// the caller) and is woken once half of it is free (filled) again, so that a
// thread wakes every few blocks rather than for each.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "conversion/job/conversion_result.h"
#include "conversion/input/wave_record.h"
#include "conversion/output/hand_off.h"
#include "export/ring_memory.h"

namespace korvane {

class ConvertedBlocks {
 public:
  // Puts the values of block, the samples first .. first + block.count - 1,
  // at out (blockBytes, aligned for doubles).
  using Convert =
      std::function<void(std::int64_t first, const SampleView& block, unsigned char* out)>;

  struct Block {
    std::int64_t first = 0;  // the record's sample the block starts at
    std::int64_t count = 0;  // samples in the block
    const unsigned char* bytes = nullptr;
  };

  // Starts walking record (which must outlive this) in blocks of
  // samplesPerBlock, converted by convert into blockBytes each, with blocks
  // of them in the ring. cancel (may be null) stops the walk.
  ConvertedBlocks(const WaveRecord& record, std::int64_t samplesPerBlock, std::size_t blockBytes,
                  std::size_t blocks, Convert convert, const std::atomic<bool>* cancel);
  // Stops the walk where it is and waits for its thread.
  ~ConvertedBlocks();

  // Gives the next block, valid until the next call, waiting for it; false
  // once the walk ended, which walked() then tells about.
  bool Next(Block* block);
  // As VisitSampleBlocks returns it: kOk with sampleBytesRead, the input's
  // failure, or kCancelled. Only after Next returned false.
  const ConversionResult& walked() const { return walked_; }

  ConvertedBlocks(const ConvertedBlocks&) = delete;
  ConvertedBlocks& operator=(const ConvertedBlocks&) = delete;

 private:
  void Walk(const WaveRecord& record, std::int64_t samplesPerBlock, const Convert& convert);

  std::size_t blockBytes_;
  std::size_t blocks_;
  RingMemory memory_;  // not cleared: each block is filled before use
  std::unique_ptr<Block[]> made_;
  const std::atomic<bool>* cancel_;
  // Blocks made and taken back, counted from the start: block k is in slot
  // k % blocks_. The caller holds the block taken_ while holding_.
  std::size_t madeCount_ = 0;
  std::size_t takenCount_ = 0;
  bool holding_ = false;
  std::unique_ptr<HandOffLock> lock_;  // its places: the walker's, the caller's
  bool walkerWaits_ = false;
  bool callerWaits_ = false;
  bool stop_ = false;      // the caller went away
  bool finished_ = false;  // the walk ended
  ConversionResult walked_;
  std::thread walker_;
};

}  // namespace korvane
