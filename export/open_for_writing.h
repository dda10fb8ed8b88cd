// An existing file opened for writing as it is, not truncated, for a library
// that takes a file descriptor (libsndfile on POSIX; on Windows it is given
// the file's wide name instead).
#pragma once

namespace korvane {

// The descriptor, or -1 with errno set.
int OpenFileForWriting(const char* path);

}  // namespace korvane
