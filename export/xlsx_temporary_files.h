// libxlsxwriter writes each part of a workbook into a temporary file before
// it zips it, and ignores the errors of those writes: a full disk or a file
// size limit gave a workbook with empty parts, reported as written. On
// Linux this program gives the library its temporary files itself (an
// unnamed file in the folder it asks for, through a stream that keeps the
// first error of its writes), so that the writer can fail instead. The
// Windows builds link the library's own temporary files, whose write errors
// stay unseen.
#pragma once

namespace korvane {

// While one lives, the errors of the library's temporary files on this
// thread are kept; error() is the first one (an errno value), or 0.
class LibraryTemporaryFileErrors {
 public:
  LibraryTemporaryFileErrors();
  ~LibraryTemporaryFileErrors();
  LibraryTemporaryFileErrors(const LibraryTemporaryFileErrors&) = delete;
  LibraryTemporaryFileErrors& operator=(const LibraryTemporaryFileErrors&) = delete;

  int error() const { return error_; }

 private:
  int error_ = 0;
  int* earlier_ = nullptr;
};

}  // namespace korvane
