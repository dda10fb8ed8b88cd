#include "export/xlsx_temporary_files.h"

#include <cerrno>

#ifndef _WIN32
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>

#include "platform/posix/pending_file.h"
#endif

namespace korvane {

namespace {
// Where the errors of this thread's temporary files go.
thread_local int* errorSink = nullptr;
}  // namespace

LibraryTemporaryFileErrors::LibraryTemporaryFileErrors() : earlier_(errorSink) {
  errorSink = &error_;
}

LibraryTemporaryFileErrors::~LibraryTemporaryFileErrors() { errorSink = earlier_; }

// Where the library's streams are its own (Windows), the watched stream's
// error flag, with errno as the write that failed left it: no call that
// fails comes between that write and this look, after a block of rows. The
// rows still in the stream's buffer are the library's to write, and
// workbook_close fails if they cannot be. Where they are ours, error_ has
// been kept before the flag is set.
int LibraryTemporaryFileErrors::error() const {
  if (error_ == 0 && watched_ != nullptr && std::ferror(watched_))
    error_ = errno != 0 ? errno : EIO;
  return error_;
}

#ifndef _WIN32
namespace {

// The library writes its temporary files on the thread that converts, and
// so the error goes to that thread's sink at the time of the write (none
// for a stream left open until the process ends).
struct TemporaryFile {
  int fd = -1;

  void Keep(int error) const {
    if (errorSink != nullptr && *errorSink == 0) *errorSink = error;
  }
};

ssize_t ReadTemporary(void* cookie, char* data, size_t size) {
  const auto* file = static_cast<const TemporaryFile*>(cookie);
  ssize_t done;
  do {
    done = ::read(file->fd, data, size);
  } while (done < 0 && errno == EINTR);
  if (done < 0) file->Keep(errno);
  return done;
}

// All of data, or 0 (the stream's error) once a write fails.
ssize_t WriteTemporary(void* cookie, const char* data, size_t size) {
  auto* file = static_cast<TemporaryFile*>(cookie);
  size_t written = 0;
  while (written < size) {
    const ssize_t done = ::write(file->fd, data + written, size - written);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      file->Keep(done < 0 ? errno : EIO);
      return 0;
    }
    written += static_cast<size_t>(done);
  }
  return static_cast<ssize_t>(size);
}

int SeekTemporary(void* cookie, off64_t* offset, int whence) {
  auto* file = static_cast<TemporaryFile*>(cookie);
  const off64_t at = ::lseek64(file->fd, *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int CloseTemporary(void* cookie) {
  auto* file = static_cast<TemporaryFile*>(cookie);
  const int closed = ::close(file->fd);
  delete file;
  return closed;
}

// A file that has no name once open: unnamed where the file system has
// them, else named and removed at once.
int OpenNamelessIn(const char* folder) {
  const int fd = OpenUnnamedInFolder(folder, O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd >= 0) return fd;
  std::string name = std::string(folder) + "/.korvane-xlsx-XXXXXX";
  const int named = ::mkostemp(&name[0], O_CLOEXEC);
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

}  // namespace
#endif

}  // namespace korvane

#ifndef _WIN32
// The library's own function of this name, replaced: it makes every
// temporary file of the library (lxw_tmpfile calls it), in tmpdir or, as
// the library does without one, in TMPDIR or /tmp. The library asks for
// files that go when closed (keep 0, no name back).
extern "C" __attribute__((visibility("default"))) FILE* tmpfileplus(const char* tmpdir,
                                                                    const char* /*prefix*/,
                                                                    char** pathname, int keep) {
  if (pathname != nullptr) *pathname = nullptr;
  if (keep != 0) {
    errno = EINVAL;
    return nullptr;
  }
  const char* folder = tmpdir;
  if (folder == nullptr) folder = ::getenv("TMPDIR");
  if (folder == nullptr || *folder == '\0') folder = "/tmp";
  const int fd = korvane::OpenNamelessIn(folder);
  if (fd < 0) return nullptr;
  auto* file = new korvane::TemporaryFile{fd};
  const cookie_io_functions_t functions = {&korvane::ReadTemporary, &korvane::WriteTemporary,
                                           &korvane::SeekTemporary, &korvane::CloseTemporary};
  FILE* stream = ::fopencookie(file, "w+", functions);
  if (stream == nullptr) {
    const int error = errno;
    ::close(fd);
    delete file;
    errno = error;
  }
  return stream;
}
#endif
