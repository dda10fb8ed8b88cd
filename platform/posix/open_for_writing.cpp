/*
 * Opens an existing file without creating or truncating it; -1 leaves the reason in errno.
 */
#include "export/open_for_writing.h"

#include <fcntl.h>

namespace korvane {

int OpenFileForWriting(const char* path) { return ::open(path, O_WRONLY | O_CLOEXEC); }

}  // namespace korvane
