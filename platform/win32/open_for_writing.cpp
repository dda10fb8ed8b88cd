// A C runtime descriptor, as libraries built for Windows take one; binary,
// so that no byte is translated.
#include <fcntl.h>
#include <io.h>

#include "export/open_for_writing.h"

namespace korvane {

int OpenFileForWriting(const char* path) { return _open(path, _O_WRONLY | _O_BINARY); }

}  // namespace korvane
