// The inputs a Python call reads through. Every wait for a byte (opening a
// named pipe that has no writer yet, reading a pipe or a device) comes back
// within a short slice to look at the call's cancel flag, so that Ctrl-C ends
// the call whatever the input; the plain file input would wait in the
// system for as long as the writer keeps it waiting.
#pragma once

#include <atomic>
#include <memory>

#include "conversion/job/wave_input.h"

namespace korvane::python {

// Makes the inputs this thread opens from now on (until the scope ends)
// watch cancel.
class CancelScope {
 public:
  explicit CancelScope(const std::atomic<bool>* cancel);
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

 private:
  const std::atomic<bool>* previous_;
};

// An OpenWaveInputFunction: the file at path, its reads ending with
// ECANCELED once the flag of the thread's CancelScope is set.
std::unique_ptr<WaveInput> OpenCancellableInput(const char* path, int* error);

}  // namespace korvane::python
