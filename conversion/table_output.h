// Where a table goes: a file opened for appending that can be rolled back to
// what it was before the conversion when anything fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace korvane {

class TableOutput {
 public:
  virtual ~TableOutput() = default;
  // Appends size bytes; returns 0 or the system's error code.
  virtual int Write(const char* data, std::size_t size) = 0;
  // Flushes and closes; returns 0 or the system's error code.
  virtual int Finish() = 0;
  // Gives up: closes the file and restores it to its state before opening
  // (cut back to its earlier length, or removed when the open created it).
  virtual void Discard() = 0;
};

// Opens path for appending without locking it against other programs,
// creating it when missing. On failure returns null and sets *error.
using OpenTableOutputFunction = std::unique_ptr<TableOutput> (*)(const char* path,
                                                                 int* error);

// The platform's real file output.
std::unique_ptr<TableOutput> OpenFileTableOutput(const char* path, int* error);

}  // namespace korvane
