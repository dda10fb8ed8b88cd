// libxlsxwriter writes each part of a workbook into a temporary file before
// it zips it, and ignores the errors of those writes: a full disk or a file
// size limit gave a workbook with empty parts, reported as written. On
// Linux this program gives the library its temporary files itself (an
// unnamed file in the folder it asks for, through a stream that keeps the
// first error of its writes), so that the writer can fail instead. The
// Windows builds link the library's own temporary files, plain streams:
// there the library is patched (scripts/build-windows-libs.sh) to fail
// workbook_close when one of them could not be written, and error() looks
// at the stream of the sheet being filled, so that a full disk stops the
// conversion at once.
#pragma once

#include <cstdio>

namespace korvane {

// While one lives, the errors of the library's temporary files on this
// thread are kept; error() is the first one (an errno value), or 0.
class LibraryTemporaryFileErrors {
 public:
  LibraryTemporaryFileErrors();
  ~LibraryTemporaryFileErrors();
  LibraryTemporaryFileErrors(const LibraryTemporaryFileErrors&) = delete;
  LibraryTemporaryFileErrors& operator=(const LibraryTemporaryFileErrors&) = delete;

  // The temporary file a sheet's rows go into while it is filled, whose
  // error flag error() looks at too, until Watch(nullptr) looks a last
  // time: workbook_close closes that file.
  void Watch(std::FILE* rows) {
    error();
    watched_ = rows;
  }
  int error() const;

 private:
  mutable int error_ = 0;
  int* earlier_ = nullptr;
  std::FILE* watched_ = nullptr;
};

}  // namespace korvane
