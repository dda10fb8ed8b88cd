// Where a table goes: a file opened for appending that can be rolled back to
// what it was before the conversion when anything fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace korvane {

class TableOutput {
 public:
  virtual ~TableOutput() = default;
  // Appends size bytes; returns 0 or the system's error code.
  virtual int Write(const char* data, std::size_t size) = 0;
  // Flushes and closes; returns 0 or the system's error code.
  virtual int Finish() = 0;
  // Gives up: closes the file and restores it to its state before opening
  // (cut back to its earlier length, or, for a new file, never named).
  virtual void Discard() = 0;
};

// Opens path for appending without locking it against other programs,
// creating it when missing. On failure returns null and sets *error.
using OpenTableOutputFunction = std::unique_ptr<TableOutput> (*)(const char* path, int* error);

// The platform's real file output. A missing file is made as by
// OpenNewFileTableOutput: it appears only when the table is complete, and
// Finish fails with EEXIST, leaving the other file alone, should another
// program have made one under the name meanwhile.
std::unique_ptr<TableOutput> OpenFileTableOutput(const char* path, int* error);

// A new file that appears under its name only when it is complete, so that
// not even a kill leaves a partial file under it: written under a temporary
// name in the same folder and renamed into place by Finish; Discard removes
// the temporary file and leaves path as it was. Without replace, an existing
// path is refused (EEXIST), at the open and again at Finish should one have
// appeared meanwhile. An existing path that is no regular file (a device) is
// written directly when replace is given.
class NewFileOutput : public TableOutput {
 public:
  // Where the bytes go until Finish, for writers that open files by name;
  // empty when the output is written directly.
  virtual const std::string& temporaryPath() const = 0;
};

std::unique_ptr<NewFileOutput> OpenNewFileOutput(const char* path, bool replace, int* error);

// OpenNewFileOutput in the shape of OpenTableOutputFunction: refusing or
// replacing an existing file. Written only through Write, these need no
// name until Finish: on Linux they are unnamed files (nothing at all is left
// after a kill) where the file system has them.
std::unique_ptr<TableOutput> OpenNewFileTableOutput(const char* path, int* error);
std::unique_ptr<TableOutput> OpenReplacingFileTableOutput(const char* path, int* error);

}  // namespace korvane
