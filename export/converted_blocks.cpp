/*
 * Runs a ring with one producer and one consumer: the walker thread converts samples into fixed
 * slots, and Next lends those slots to the caller in order. Both sides share two running counts,
 * whose difference is the number of occupied slots, and touch them under lock_. Conversion itself
 * runs unlocked.
 */
#include "export/converted_blocks.h"

#include <new>

#include "conversion/input/sample_blocks.h"

namespace korvane {

namespace {

constexpr std::size_t kWalkerPlace = 0;
constexpr std::size_t kCallerPlace = 1;

}  // namespace

// Slot size is rounded up to a multiple of sizeof(double), so 20 bytes become 24 and each slot's
// offset suits doubles. At least two slots keep half the ring from being zero. The thread starts
// last because Walk uses the other members.
ConvertedBlocks::ConvertedBlocks(const WaveRecord& record, std::int64_t samplesPerBlock,
                                 std::size_t blockBytes, std::size_t blocks, Convert convert,
                                 const std::atomic<bool>* cancel)
    : blockBytes_((blockBytes + sizeof(double) - 1) / sizeof(double) * sizeof(double)),
      blocks_(blocks < 2 ? 2 : blocks),
      memory_(AllocateRingMemory(blockBytes_ * blocks_)),
      made_(new Block[blocks_]),
      cancel_(cancel),
      lock_(ChosenHandOffs().make(2)) {
  if (!lock_) throw std::bad_alloc();
  walker_ = std::thread([this, &record, samplesPerBlock, convert = std::move(convert)] {
    Walk(record, samplesPerBlock, convert);
  });
}

ConvertedBlocks::~ConvertedBlocks() {
  {
    HandOffGuard guard(*lock_);
    stop_ = true;
  }
  lock_->Wake(kWalkerPlace);
  walker_.join();
}

void ConvertedBlocks::Walk(const WaveRecord& record, std::int64_t samplesPerBlock,
                           const Convert& convert) {
  // With 5 slots half is 2: a walker that found all 5 occupied sleeps until at most 2 are.
  const std::size_t half = blocks_ / 2;
  const ConversionResult walked =
      VisitSampleBlocks(record, samplesPerBlock, [&](std::int64_t first, const SampleView& block) {
        ConversionResult step;
        if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) {
          step.status = ConversionStatus::kCancelled;
          return step;
        }
        std::size_t slot = 0;
        {
          HandOffGuard guard(*lock_);
          if (madeCount_ - takenCount_ == blocks_ && !stop_) {
            walkerWaits_ = true;
            WaitUntil(*lock_, kWalkerPlace,
                      [&] { return madeCount_ - takenCount_ <= half || stop_; });
            walkerWaits_ = false;
          }
          if (stop_) {
            step.status = ConversionStatus::kCancelled;
            return step;
          }
          slot = madeCount_ % blocks_;
        }
        unsigned char* out = memory_.get() + slot * blockBytes_;
        // Done without the lock: the caller cannot reach this slot until madeCount_ is raised
        // below.
        convert(first, block, out);
        bool wakeCaller = false;
        {
          HandOffGuard guard(*lock_);
          made_[slot] = Block{first, block.count, out};
          ++madeCount_;
          wakeCaller = callerWaits_ && madeCount_ - takenCount_ >= half;
        }
        if (wakeCaller) lock_->Wake(kCallerPlace);
        return step;
      });
  {
    // The result is stored together with finished_, and the wake ignores half, since the last
    // blocks may be fewer than that.
    HandOffGuard guard(*lock_);
    walked_ = walked;
    finished_ = true;
  }
  lock_->Wake(kCallerPlace);
}

bool ConvertedBlocks::Next(Block* block) {
  HandOffGuard guard(*lock_);
  // The lent block has counted as occupied until now, which kept the walker from overwriting it.
  if (holding_) {
    ++takenCount_;
    holding_ = false;
    if (walkerWaits_ && madeCount_ - takenCount_ <= blocks_ / 2) lock_->Wake(kWalkerPlace);
  }
  if (madeCount_ == takenCount_ && !finished_) {
    callerWaits_ = true;
    WaitUntil(*lock_, kCallerPlace,
              [&] { return madeCount_ - takenCount_ >= blocks_ / 2 || finished_; });
    callerWaits_ = false;
  }
  if (madeCount_ == takenCount_) return false;  // finished, every block taken
  *block = made_[takenCount_ % blocks_];
  holding_ = true;
  return true;
}

}  // namespace korvane
