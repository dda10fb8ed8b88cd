#include "conversion/output/ordered_block_pipeline.h"

#include <cerrno>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "conversion/output/hand_off.h"
#include "conversion/processor/usable_processors.h"

namespace korvane {

namespace {

// More workers than this gained nothing where it was measured (the hand-offs
// and the writes bound the run; docs/performance.md has the figures).
constexpr int kMaxWorkerThreads = 8;

// Slot s holds block b when b % buffers == s. The reader may read block b
// once block b - buffers has been written; a worker formats block b once it
// has been read; the worker that formatted block b writes it once block
// b - 1 has been written. Each of these waits has its place under the lock
// (the reader's, and each slot's input and turn), and each change wakes the
// one place that waits for it. A stop (a failed read or write, the end of
// the input) wakes every place, and every waiter checks stopped_ before
// anything else: no block is written after a failed one.
class BlockRing {
 public:
  BlockRing(const BlockPipelineSettings& settings, unsigned char* memory, HandOffLock& lock,
            const ReadBlockFunction& read, const FormatInputBlockFunction& format)
      : settings_(settings),
        read_(read),
        format_(format),
        lock_(lock),
        slots_(static_cast<std::size_t>(settings.buffers)),
        endCount_(settings.blockCount) {
    const std::size_t slotBytes = settings.blockCapacity + settings.inputCapacity;
    for (std::size_t s = 0; s < slots_.size(); ++s) {
      slots_[s].data = reinterpret_cast<char*>(memory + s * slotBytes);
      slots_[s].input = memory + s * slotBytes + settings.blockCapacity;
    }
  }

  static std::size_t PlacesFor(const BlockPipelineSettings& settings) {
    return 1 + 2 * static_cast<std::size_t>(settings.buffers);
  }

  // Reader loop: one block after the other, as slots come free.
  void Read() {
    for (std::int64_t index = 0;; ++index) {
      {
        HandOffGuard guard(lock_);
        WaitUntil(lock_, kReaderPlace,
                  [&] { return stopped_ || index < written_ + settings_.buffers; });
        if (stopped_ || index >= endCount_) return;
      }
      Slot& slot = SlotOf(index);
      bool last = false;
      const int error = ReadInto(index, &slot, &last);
      {
        HandOffGuard guard(lock_);
        if (error != 0) {
          readError_ = error;
          StopLocked();
          return;
        }
        slot.readIndex = index;
        // The workers that claimed blocks past the last wait for input that
        // never comes.
        if (last && index + 1 < endCount_) {
          endCount_ = index + 1;
          WakeAllLocked();
        }
      }
      // Woken once the lock is free, so that the worker does not wake only
      // to wait for it.
      lock_.Wake(InputPlace(index));
      if (last) return;
    }
  }

  // Worker loop: claim the next block, wait for its input, format it, then
  // write it once every block before it is written. The thread that
  // formatted a block writes it while its text is still in that processor's
  // cache, and the other workers format the next blocks meanwhile: no thread
  // only hands blocks on, so a machine with as many cores as workers keeps
  // every core busy.
  void Work(const WriteBlockFunction& write) {
    for (;;) {
      std::int64_t index;
      {
        HandOffGuard guard(lock_);
        if (stopped_ || nextToFormat_ >= endCount_) return;
        index = nextToFormat_++;
        const Slot& slot = SlotOf(index);
        WaitUntil(lock_, InputPlace(index),
                  [&] { return stopped_ || slot.readIndex == index || index >= endCount_; });
        if (stopped_ || slot.readIndex != index) return;
      }
      Slot& slot = SlotOf(index);
      const std::size_t size = Format(index, slot);
      {
        HandOffGuard guard(lock_);
        WaitUntil(lock_, TurnPlace(index), [&] { return stopped_ || written_ == index; });
        if (stopped_) return;
      }
      const int error = write(index, slot.data, size);
      {
        HandOffGuard guard(lock_);
        if (error != 0) {
          writeError_ = error;
          StopLocked();
          return;
        }
        written_ = index + 1;
      }
      lock_.Wake(TurnPlace(index + 1));
      lock_.Wake(kReaderPlace);
    }
  }

  // Without a reader thread the calling thread reads, formats and writes
  // each block itself.
  int RunAlone(const WriteBlockFunction& write) {
    for (std::int64_t index = 0; index < endCount_; ++index) {
      Slot& slot = SlotOf(index);
      bool last = false;
      const int readError = ReadInto(index, &slot, &last);
      if (readError != 0) return readError;
      if (last) endCount_ = index + 1;
      const int error = write(index, slot.data, Format(index, slot));
      if (error != 0) return error;
    }
    return 0;
  }

  // The first error a read or a write returned, once every thread is done.
  int Error() {
    HandOffGuard guard(lock_);
    return writeError_ != 0 ? writeError_ : readError_;
  }

  // Stops every loop (when the threads cannot all be had).
  void Stop() {
    HandOffGuard guard(lock_);
    StopLocked();
  }

 private:
  struct Slot {
    char* data = nullptr;
    unsigned char* input = nullptr;
    const unsigned char* inputData = nullptr;
    std::size_t inputSize = 0;
    std::int64_t readIndex = -1;
  };

  static constexpr std::size_t kReaderPlace = 0;

  std::size_t SlotNumber(std::int64_t index) const {
    return static_cast<std::size_t>(index % settings_.buffers);
  }
  Slot& SlotOf(std::int64_t index) { return slots_[SlotNumber(index)]; }
  std::size_t InputPlace(std::int64_t index) const { return 1 + 2 * SlotNumber(index); }
  std::size_t TurnPlace(std::int64_t index) const { return 2 + 2 * SlotNumber(index); }

  void StopLocked() {
    stopped_ = true;
    WakeAllLocked();
  }
  void WakeAllLocked() {
    for (std::size_t place = 0; place < PlacesFor(settings_); ++place) lock_.Wake(place);
  }

  int ReadInto(std::int64_t index, Slot* slot, bool* last) {
    slot->inputData = slot->input;
    slot->inputSize = 0;
    return read_(index, slot->input, &slot->inputData, &slot->inputSize, last);
  }

  std::size_t Format(std::int64_t index, const Slot& slot) {
    return static_cast<std::size_t>(format_(index, slot.inputData, slot.inputSize, slot.data) -
                                    slot.data);
  }

  const BlockPipelineSettings& settings_;
  const ReadBlockFunction& read_;
  const FormatInputBlockFunction& format_;
  HandOffLock& lock_;
  std::vector<Slot> slots_;
  std::int64_t endCount_;  // blocks there are: fewer once the input ends early
  std::int64_t nextToFormat_ = 0;
  std::int64_t written_ = 0;
  int readError_ = 0;
  int writeError_ = 0;
  bool stopped_ = false;
};

}  // namespace

std::size_t MemoryFor(const BlockPipelineSettings& settings) {
  return static_cast<std::size_t>(settings.buffers) *
         (settings.blockCapacity + settings.inputCapacity);
}

int PipelineWorkerThreads() {
  const int processors = UsableProcessorCount();
  return processors < kMaxWorkerThreads ? processors : kMaxWorkerThreads;
}

int RunOrderedBlockPipeline(const BlockPipelineSettings& settings, const ReadBlockFunction& read,
                            const FormatInputBlockFunction& format,
                            const WriteBlockFunction& write) {
  std::unique_ptr<unsigned char[]> owned;
  unsigned char* memory = settings.memory;
  if (memory == nullptr) {
    // Not value-initialised: pages a block never fills are never touched.
    owned.reset(new (std::nothrow) unsigned char[MemoryFor(settings)]);
    if (!owned) return ENOMEM;
    memory = owned.get();
  }
  const HandOffBackend& handOffs =
      settings.handOffs != nullptr ? *settings.handOffs : ChosenHandOffs();
  const std::unique_ptr<HandOffLock> lock = handOffs.make(BlockRing::PlacesFor(settings));
  if (!lock) return ENOMEM;
  BlockRing ring(settings, memory, *lock, read, format);
  std::thread reader;
  if (settings.workerThreads > 0) {
    try {
      reader = std::thread([&ring] { ring.Read(); });
    } catch (const std::system_error&) {
      // No reader thread: the calling thread does everything itself.
    }
  }
  if (!reader.joinable()) return ring.RunAlone(write);
  // The calling thread is one of the workers.
  std::vector<std::thread> workers;
  for (int i = 1; i < settings.workerThreads; ++i) {
    try {
      workers.emplace_back([&ring, &write] { ring.Work(write); });
    } catch (const std::system_error&) {
      break;  // fewer threads than asked for: the rest still gets done
    }
  }
  ring.Work(write);
  for (std::thread& worker : workers) worker.join();
  ring.Stop();  // wakes the reader if it waits for a slot that never comes free
  reader.join();
  return ring.Error();
}

int RunOrderedBlockPipeline(const BlockPipelineSettings& settings,
                            const FormatBlockFunction& format, const WriteBlockFunction& write) {
  const ReadBlockFunction noInput = [](std::int64_t, unsigned char*, const unsigned char**,
                                       std::size_t*, bool*) { return 0; };
  const FormatInputBlockFunction formatAlone = [&format](std::int64_t index, const unsigned char*,
                                                         std::size_t,
                                                         char* out) { return format(index, out); };
  return RunOrderedBlockPipeline(settings, noInput, formatAlone, write);
}

}  // namespace korvane
