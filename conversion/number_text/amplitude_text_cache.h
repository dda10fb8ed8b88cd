// Texts of 32-bit sample amplitudes, remembered by sample value. A capture
// saved with 32-bit samples still comes from an 8- to 16-bit converter, so a
// record holds few distinct values and most rows can copy a text made
// before instead of formatting a float again. The cache is bounded (one
// slot per hash of the sample, a newer sample evicts the older) and turns
// itself off while it mostly misses (random samples, or more distinct
// values than slots), trying again now and then. Whether it is on is
// decided per block of rows, so a block without it costs nothing more than
// formatting.
//
// One cache serves one thread at a time: a writer's blocks are formatted on
// several threads at once, each taking a cache from an AmplitudeTextCachePool
// for the block and handing it back after.
//
// 16-bit samples have only 65536 values: a long table makes the text of
// every one of them once (Amplitude16Texts) and copies it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "conversion/input/derived_quantities.h"

namespace korvane {

// Below this many rows, formatting each amplitude directly is cheaper than
// building the text of all 65536 possible 16-bit ones, or a cache of 32-bit
// ones.
inline constexpr std::int64_t kAmplitudeCacheThreshold = 65536;

// The texts of all 65536 16-bit samples' amplitudes, in one format, made at
// once; empty until Build.
class Amplitude16Texts {
 public:
  // Each text has a slot of this many bytes: its length, then the text.
  static constexpr std::size_t kStride = 16;
  // Append copies a whole slot's text room: out must have room for this
  // many bytes even when the text is shorter.
  static constexpr std::size_t kCopyLength = kStride - 1;

  // format(amplitude, out) writes the text of the amplitude (a double, as
  // AmplitudeOf16 gives it for amplitudeStep) and returns one past its end,
  // at most kCopyLength characters.
  template <typename FormatAmplitude>
  void Build(double amplitudeStep, const FormatAmplitude& format) {
    texts_.resize(65536 * kStride);
    for (int sample = -32768; sample <= 32767; ++sample) {
      char* slot = SlotOf(static_cast<std::int16_t>(sample));
      const char* end =
          format(AmplitudeOf16(static_cast<std::int16_t>(sample), amplitudeStep), slot + 1);
      slot[0] = static_cast<char>(end - (slot + 1));
    }
  }

  bool empty() const { return texts_.empty(); }
  const char* Text(std::int16_t sample) const { return SlotOf(sample) + 1; }
  std::size_t Length(std::int16_t sample) const {
    return static_cast<unsigned char>(*SlotOf(sample));
  }
  char* Append(std::int16_t sample, char* out) const {
    const char* slot = SlotOf(sample);
    std::memcpy(out, slot + 1, kCopyLength);
    return out + static_cast<unsigned char>(slot[0]);
  }

 private:
  const char* SlotOf(std::int16_t sample) const {
    return &texts_[static_cast<std::size_t>(sample + 32768) * kStride];
  }
  char* SlotOf(std::int16_t sample) {
    return &texts_[static_cast<std::size_t>(sample + 32768) * kStride];
  }

  std::vector<char> texts_;
};

class AmplitudeTextCache {
 public:
  // Longest text a format may write (the longest "%e" or shortest float
  // text is 15 characters).
  static constexpr std::size_t kMaxTextLength = 16;
  // A remembered text is copied as one whole slot: out must have room for
  // this many bytes even when the text is shorter.
  static constexpr std::size_t kCopyLength = kMaxTextLength;
  // Every code of a converter of up to 12 bits has its own slot; the 128 KiB
  // of slots stay in the core's own cache, which a miss needs as much as a
  // hit (with 2 MiB of slots a miss cost half again as much as formatting).
  static constexpr int kSlotBits = 12;
  // A block of at least this many lookups that mostly missed turns the
  // cache off for the next kBlocksOff blocks; the block after them tries
  // again.
  static constexpr std::int64_t kLookupsToJudge = 1024;
  static constexpr int kBlocksOff = 32;

  AmplitudeTextCache() : slots_(std::size_t{1} << kSlotBits) {}

  // Appends the text of sample at out: a remembered one, or the one
  // format(sample, out) writes (returning one past its end), which is then
  // remembered. format must always write the same text for a sample, of 1 to
  // kMaxTextLength characters.
  template <typename FormatSample>
  char* Append(std::int32_t sample, char* out, const FormatSample& format) {
    Slot& slot = slots_[SlotOf(sample)];
    if (slot.length != 0 && slot.sample == sample) {
      ++hits_;
      std::memcpy(out, slot.text, kCopyLength);
      return out + slot.length;
    }
    ++misses_;
    // Formatted into the slot and copied out whole: two fixed-size copies
    // cost less than one of the text's own length.
    const char* end = format(sample, slot.text);
    slot.sample = sample;
    slot.length = static_cast<std::uint8_t>(end - slot.text);
    std::memcpy(out, slot.text, kCopyLength);
    return out + slot.length;
  }

  // Around each block of lookups: BeginBlock says whether the block should
  // use the cache at all (false while it rests after a block that mostly
  // missed); EndBlock judges the block that used it.
  bool BeginBlock();
  void EndBlock();

  // Which slot a sample goes to: the top bits of sample x (2^32 / golden
  // ratio), which spreads runs of neighbouring values, and values that
  // differ only in their top bits (a converter's codes shifted to the top of
  // the word), over different slots.
  static constexpr std::uint32_t kSlotMultiplier = 0x9E3779B1u;
  static std::size_t SlotOf(std::int32_t sample) {
    return (static_cast<std::uint32_t>(sample) * kSlotMultiplier) >> (32 - kSlotBits);
  }

 private:
  struct alignas(32) Slot {
    std::int32_t sample = 0;
    std::uint8_t length = 0;  // 0: empty
    char text[kMaxTextLength] = {};
  };

  std::vector<Slot> slots_;
  int blocksToRest_ = 0;
  std::int64_t hits_ = 0;
  std::int64_t misses_ = 0;
};

// The caches of one conversion, lent to one thread at a time; as many exist
// as blocks were ever formatted at once. A pool made unused lends none, so a
// writer can borrow for every block and format directly when given null.
class AmplitudeTextCachePool {
 public:
  class Lease {
   public:
    Lease(const AmplitudeTextCachePool& pool, std::unique_ptr<AmplitudeTextCache> cache)
        : pool_(pool), cache_(std::move(cache)), used_(cache_ && cache_->BeginBlock()) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() {
      if (!cache_) return;
      if (used_) cache_->EndBlock();
      pool_.GiveBack(std::move(cache_));
    }
    // Null from an unused pool, and while the cache rests.
    AmplitudeTextCache* cache() const { return used_ ? cache_.get() : nullptr; }

   private:
    const AmplitudeTextCachePool& pool_;
    std::unique_ptr<AmplitudeTextCache> cache_;
    bool used_;
  };

  explicit AmplitudeTextCachePool(bool used) : used_(used) {}

  // One lease per block. Safe to call from several threads at once.
  Lease Borrow() const;

 private:
  void GiveBack(std::unique_ptr<AmplitudeTextCache> cache) const;

  const bool used_;
  mutable std::mutex mutex_;
  mutable std::vector<std::unique_ptr<AmplitudeTextCache>> idle_;
  mutable std::size_t created_ = 0;
};

}  // namespace korvane
