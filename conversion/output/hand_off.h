// The lock under which threads hand blocks to one another, with numbered
// places to wait at: a thread waits at the place of the one change it needs
// (its slot's input read, its turn to write, a slot freed), and the thread
// that makes that change wakes that place alone, so that no thread wakes to
// find that the change was another's.
//
// Two backends: the portable one (std::mutex and std::condition_variable)
// and the system's own where it has one that stays in the process (on
// Windows the slim reader/writer lock and its condition variables, where
// mingw-w64's std::mutex is a kernel object). Implemented in
// hand_off.cpp and platform/.
#pragma once

#include <cstddef>
#include <memory>

namespace korvane {

class HandOffLock {
 public:
  virtual ~HandOffLock() = default;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // With the lock held: gives it up, sleeps until place is woken, and holds
  // it again. May return without a wake-up: callers check their condition
  // in a loop (WaitUntil).
  virtual void Wait(std::size_t place) = 0;
  // Wakes every thread waiting at place (with the lock held or not).
  virtual void Wake(std::size_t place) = 0;
};

// Holds a HandOffLock for a scope.
class HandOffGuard {
 public:
  explicit HandOffGuard(HandOffLock& lock) : lock_(lock) { lock_.Lock(); }
  ~HandOffGuard() { lock_.Unlock(); }
  HandOffGuard(const HandOffGuard&) = delete;
  HandOffGuard& operator=(const HandOffGuard&) = delete;

 private:
  HandOffLock& lock_;
};

// With the lock held: waits at place until ready() is true.
template <typename Ready>
void WaitUntil(HandOffLock& lock, std::size_t place, Ready ready) {
  while (!ready()) lock.Wait(place);
}

struct HandOffBackend {
  const char* name;
  // A lock with places 0 .. places - 1; null when it cannot be had.
  std::unique_ptr<HandOffLock> (*make)(std::size_t places);
};

const HandOffBackend& PortableHandOffs();
// The system's own, or null where the portable one is already it (glibc's
// std::mutex waits on futexes, in the process).
const HandOffBackend* SystemHandOffs();
// The system's where there is one, else the portable one: what the
// programs use.
const HandOffBackend& ChosenHandOffs();

}  // namespace korvane
