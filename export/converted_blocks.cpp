#include "export/converted_blocks.h"

#include "conversion/input/sample_blocks.h"

namespace korvane {

ConvertedBlocks::ConvertedBlocks(const WaveRecord& record, std::int64_t samplesPerBlock,
                                 std::size_t blockBytes, std::size_t blocks, Convert convert,
                                 const std::atomic<bool>* cancel)
    : blockBytes_((blockBytes + sizeof(double) - 1) / sizeof(double) * sizeof(double)),
      blocks_(blocks < 2 ? 2 : blocks),
      memory_(AllocateRingMemory(blockBytes_ * blocks_)),
      made_(new Block[blocks_]),
      cancel_(cancel) {
  walker_ = std::thread([this, &record, samplesPerBlock, convert = std::move(convert)] {
    Walk(record, samplesPerBlock, convert);
  });
}

ConvertedBlocks::~ConvertedBlocks() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  walker_.join();
}

void ConvertedBlocks::Walk(const WaveRecord& record, std::int64_t samplesPerBlock,
                           const Convert& convert) {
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
          std::unique_lock<std::mutex> lock(mutex_);
          if (madeCount_ - takenCount_ == blocks_ && !stop_) {
            walkerWaits_ = true;
            changed_.wait(lock, [&] { return madeCount_ - takenCount_ <= half || stop_; });
            walkerWaits_ = false;
          }
          if (stop_) {
            step.status = ConversionStatus::kCancelled;
            return step;
          }
          slot = madeCount_ % blocks_;
        }
        unsigned char* out = memory_.get() + slot * blockBytes_;
        convert(first, block, out);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          made_[slot] = Block{first, block.count, out};
          ++madeCount_;
          if (callerWaits_ && madeCount_ - takenCount_ >= half) changed_.notify_all();
        }
        return step;
      });
  std::lock_guard<std::mutex> lock(mutex_);
  walked_ = walked;
  finished_ = true;
  changed_.notify_all();
}

bool ConvertedBlocks::Next(Block* block) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (holding_) {
    ++takenCount_;
    holding_ = false;
    if (walkerWaits_ && madeCount_ - takenCount_ <= blocks_ / 2) changed_.notify_all();
  }
  if (madeCount_ == takenCount_ && !finished_) {
    callerWaits_ = true;
    changed_.wait(lock, [&] { return madeCount_ - takenCount_ >= blocks_ / 2 || finished_; });
    callerWaits_ = false;
  }
  if (madeCount_ == takenCount_) return false;  // finished, every block taken
  *block = made_[takenCount_ % blocks_];
  holding_ = true;
  return true;
}

}  // namespace korvane
