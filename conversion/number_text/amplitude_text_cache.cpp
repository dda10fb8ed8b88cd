#include "conversion/number_text/amplitude_text_cache.h"

namespace korvane {

bool AmplitudeTextCache::BeginBlock() {
  if (blocksToRest_ == 0) return true;
  --blocksToRest_;
  return false;
}

void AmplitudeTextCache::EndBlock() {
  const std::int64_t lookups = hits_ + misses_;
  if (lookups < kLookupsToJudge) return;  // too few to tell: judged with the next
  // Copying a text costs a tenth of formatting one, and a miss only a little
  // more than formatting: the cache pays while a quarter of the lookups hit.
  // (A block of 32768 rows fills its 4096 slots with its first lookups.)
  if (4 * hits_ < lookups) blocksToRest_ = kBlocksOff;
  hits_ = 0;
  misses_ = 0;
}

AmplitudeTextCachePool::Lease AmplitudeTextCachePool::Borrow() const {
  if (!used_) return Lease(*this, nullptr);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!idle_.empty()) {
      std::unique_ptr<AmplitudeTextCache> cache = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(cache));
    }
    // Room for every cache to come back, so that giving one back (from a
    // destructor) never allocates.
    idle_.reserve(++created_);
  }
  return Lease(*this, std::make_unique<AmplitudeTextCache>());
}

void AmplitudeTextCachePool::GiveBack(std::unique_ptr<AmplitudeTextCache> cache) const {
  std::lock_guard<std::mutex> lock(mutex_);
  idle_.push_back(std::move(cache));
}

}  // namespace korvane
