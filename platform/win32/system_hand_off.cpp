#include <windows.h>

#include <new>

#include "conversion/output/hand_off.h"

namespace korvane {

namespace {

// The slim reader/writer lock and its condition variables (Windows Vista
// on) wait in the process, where mingw-w64's winpthreads make std::mutex
// and std::condition_variable kernel objects: a wake-up through those costs
// a trip through the kernel (under Wine through the wineserver) each time.
class SlimHandOffLock final : public HandOffLock {
 public:
  explicit SlimHandOffLock(std::unique_ptr<CONDITION_VARIABLE[]> places)
      : places_(std::move(places)) {}
  void Lock() override { AcquireSRWLockExclusive(&lock_); }
  void Unlock() override { ReleaseSRWLockExclusive(&lock_); }
  void Wait(std::size_t place) override {
    SleepConditionVariableSRW(&places_[place], &lock_, INFINITE, 0);
  }
  void Wake(std::size_t place) override { WakeAllConditionVariable(&places_[place]); }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::unique_ptr<CONDITION_VARIABLE[]> places_;
};

std::unique_ptr<HandOffLock> MakeSlimHandOffLock(std::size_t places) {
  std::unique_ptr<CONDITION_VARIABLE[]> waits(new (std::nothrow) CONDITION_VARIABLE[places]);
  if (!waits) return nullptr;
  for (std::size_t i = 0; i < places; ++i) InitializeConditionVariable(&waits[i]);
  return std::unique_ptr<HandOffLock>(new (std::nothrow) SlimHandOffLock(std::move(waits)));
}

}  // namespace

const HandOffBackend* SystemHandOffs() {
  static const HandOffBackend backend{"slim_reader_writer", &MakeSlimHandOffLock};
  return &backend;
}

}  // namespace korvane
