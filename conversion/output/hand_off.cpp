/*
 * Builds the portable lock from one mutex and an array of condition variables, one per place, and
 * picks between it and the system's backend. When memory for the lock runs out, the maker returns
 * null instead of throwing.
 */
#include "conversion/output/hand_off.h"

#include <condition_variable>
#include <mutex>
#include <new>

namespace korvane {

namespace {

class PortableHandOffLock final : public HandOffLock {
 public:
  explicit PortableHandOffLock(std::unique_ptr<std::condition_variable[]> places)
      : places_(std::move(places)) {}
  void Lock() override { mutex_.lock(); }
  void Unlock() override { mutex_.unlock(); }
  void Wait(std::size_t place) override {
    // Adopts the mutex the caller has already locked; locking it again here would be undefined
    // behaviour.
    std::unique_lock<std::mutex> held(mutex_, std::adopt_lock);
    places_[place].wait(held);
    // Without this, held would unlock the mutex on destruction and the caller's own Unlock would
    // then unlock it twice.
    held.release();  // the caller still holds it
  }
  void Wake(std::size_t place) override { places_[place].notify_all(); }

 private:
  std::mutex mutex_;
  std::unique_ptr<std::condition_variable[]> places_;
};

std::unique_ptr<HandOffLock> MakePortableHandOffLock(std::size_t places) {
  std::unique_ptr<std::condition_variable[]> waits(new (std::nothrow)
                                                       std::condition_variable[places]);
  if (!waits) return nullptr;
  return std::unique_ptr<HandOffLock>(new (std::nothrow) PortableHandOffLock(std::move(waits)));
}

}  // namespace

const HandOffBackend& PortableHandOffs() {
  static const HandOffBackend backend{"portable", &MakePortableHandOffLock};
  return backend;
}

const HandOffBackend& ChosenHandOffs() {
  const HandOffBackend* system = SystemHandOffs();
  return system != nullptr ? *system : PortableHandOffs();
}

}  // namespace korvane
