#include "conversion/ordered_block_pipeline.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace korvane {

namespace {

// Slot s holds block b when b % buffers == s. A worker may format block b once
// block b - buffers has been written; the writer takes block b once formatted.
class BlockRing {
 public:
  BlockRing(const BlockPipelineSettings& settings, const FormatBlockFunction& format)
      : settings_(settings), format_(format), slots_(static_cast<std::size_t>(settings.buffers)) {
    for (Slot& slot : slots_) {
      // Not value-initialised: pages a block never fills are never touched.
      slot.data.reset(new char[settings.blockCapacity]);
    }
  }

  // Worker loop: claim the next block, wait for its slot, format it.
  void Work() {
    for (;;) {
      std::int64_t index;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (stopped_ || nextToFormat_ >= settings_.blockCount) return;
        index = nextToFormat_++;
        slotFree_.wait(lock, [&] { return stopped_ || index < written_ + settings_.buffers; });
        if (stopped_) return;
      }
      Slot& slot = SlotOf(index);
      const std::size_t size =
          static_cast<std::size_t>(format_(index, slot.data.get()) - slot.data.get());
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slot.size = size;
        slot.readyIndex = index;
      }
      blockReady_.notify_all();
    }
  }

  // Writer loop on the calling thread.
  int Drain(const WriteBlockFunction& write, bool formatInline) {
    for (std::int64_t index = 0; index < settings_.blockCount; ++index) {
      Slot& slot = SlotOf(index);
      if (formatInline) {
        slot.size = static_cast<std::size_t>(format_(index, slot.data.get()) - slot.data.get());
      } else {
        std::unique_lock<std::mutex> lock(mutex_);
        blockReady_.wait(lock, [&] { return slot.readyIndex == index; });
      }
      const int error = write(index, slot.data.get(), slot.size);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (error != 0) stopped_ = true;
        written_ = index + 1;
      }
      slotFree_.notify_all();
      if (error != 0) return error;
    }
    return 0;
  }

 private:
  struct Slot {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::int64_t readyIndex = -1;
  };

  Slot& SlotOf(std::int64_t index) {
    return slots_[static_cast<std::size_t>(index % settings_.buffers)];
  }

  const BlockPipelineSettings& settings_;
  const FormatBlockFunction& format_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable slotFree_;
  std::condition_variable blockReady_;
  std::int64_t nextToFormat_ = 0;
  std::int64_t written_ = 0;
  bool stopped_ = false;
};

}  // namespace

int RunOrderedBlockPipeline(const BlockPipelineSettings& settings,
                            const FormatBlockFunction& format, const WriteBlockFunction& write) {
  BlockRing ring(settings, format);
  std::vector<std::thread> workers;
  for (int i = 0; i < settings.workerThreads; ++i) {
    try {
      workers.emplace_back([&ring] { ring.Work(); });
    } catch (const std::system_error&) {
      break;  // fewer threads than asked for: the rest still gets done
    }
  }
  const int error = ring.Drain(write, workers.empty());
  for (std::thread& worker : workers) worker.join();
  return error;
}

}  // namespace korvane
