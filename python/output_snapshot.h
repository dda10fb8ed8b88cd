// What an output was before a conversion, so that a call that raises after
// the conversion itself completed (the progress callback raising at 100,
// Ctrl-C as it ended) leaves the output as it was, whatever the format: a
// new file removed, a replaced file put back, an appended table cut back to
// its length. A conversion that fails or is cancelled midway restores its
// output itself.
#pragma once

#include <sys/types.h>

#include <string>

namespace korvane::python {

class OutputSnapshot {
 public:
  // Taken just before the conversion. appends: the format appends to an
  // existing file (the legacy table); overwrite: a new-file format may
  // replace an existing file, which is then kept under a hidden second
  // name (a hard link, which costs nothing) until Release or Restore.
  OutputSnapshot(const std::string& path, bool appends, bool overwrite);
  ~OutputSnapshot();
  OutputSnapshot(const OutputSnapshot&) = delete;
  OutputSnapshot& operator=(const OutputSnapshot&) = delete;

  // After a completed conversion whose call raises: the output as it was.
  // A replaced file comes back only where the file system has hard links.
  void Restore();

 private:
  std::string path_;
  bool existed_ = false;
  bool regular_ = false;
  bool appends_ = false;
  off_t length_ = 0;
  std::string keptName_;  // the replaced file's second name, or ""
};

}  // namespace korvane::python
