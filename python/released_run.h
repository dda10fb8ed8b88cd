// Long work (a load, a conversion) run so that the interpreter stays alive
// meanwhile: the work runs on a thread of its own without the GIL, while
// the calling thread waits for it in short slices and, holding the GIL
// between them, runs the signal handlers (Ctrl-C) and the caller's progress
// callback. A Python exception from either sets the work's cancel flag; the
// work is then waited for, so that it has restored or removed its output
// and freed its memory before the exception goes on.
#pragma once

#include <atomic>
#include <functional>

#include <pybind11/pybind11.h>

namespace korvane::python {

// Runs work(cancel) to its end and returns; between slices calls
// everySlice() with the GIL held (may throw pybind11::error_already_set).
// Throws the Python exception that cancelled the work, after work ended.
// Must be called with the GIL held.
void RunReleasingGil(const std::function<void(const std::atomic<bool>* cancel)>& work,
                     const std::function<void()>& everySlice);

}  // namespace korvane::python
