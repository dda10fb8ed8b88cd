// A new file that gets its name only when it is complete, so that a kill at
// any moment leaves either no file under the name or the whole file.
//
// On Linux the bytes go into an unnamed file in the destination's folder
// (O_TMPFILE) that linkat() names at the end: a kill leaves nothing behind.
// Where the file system has no unnamed files (vfat, for one), or for writers
// that open the file by name themselves, the bytes go to a hidden temporary
// name in the same folder (".NAME.PID-N.part") that is renamed at the end; a
// kill can leave that file behind, never a partial file under the name.
#pragma once

#include <sys/types.h>

#include <string>

namespace korvane {

// Opens an unnamed file in folder as open(folder, O_TMPFILE | flags, mode)
// does; returns the descriptor, or -1 with errno set. Tests pass one that
// fails as a file system without unnamed files does.
using OpenUnnamedFunction = int (*)(const char* folder, int flags, mode_t mode);

int OpenUnnamedInFolder(const char* folder, int flags, mode_t mode);

class PendingFile {
 public:
  enum class Naming {
    kUnnamedWhenPossible,  // for byte streams written through fd()
    kTemporaryName,        // for writers that reopen temporaryPath() by name
  };

  PendingFile() = default;
  ~PendingFile() { Abandon(); }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Starts a file that Commit will name path, open for reading too (a
  // library may read back what it wrote); returns 0 or the system's error
  // code.
  int Open(const std::string& path, Naming naming,
           OpenUnnamedFunction openUnnamed = &OpenUnnamedInFolder);

  int fd() const { return fd_; }
  // The named temporary file, empty while the file is unnamed.
  const std::string& temporaryPath() const { return temporary_; }

  // Closes the file and gives it its name. Without replace, a file that took
  // the name meanwhile is left alone and EEXIST returned. On any failure the
  // written bytes are gone and path is as it was; returns 0 or the error.
  int Commit(bool replace);

  // Closes the file and removes what was written; path is never touched.
  void Abandon();

 private:
  int LinkUnnamed(bool replace);
  int MoveTemporary(bool replace);

  int fd_ = -1;
  std::string path_;
  std::string temporary_;
};

}  // namespace korvane
