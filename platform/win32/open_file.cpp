/*
 * Opens a C stream for a UTF-8 path through _wfopen; *error is written only on failure.
 */
#include "conversion/input/open_file.h"

#include <cerrno>
#include <cstdio>

#include "platform/win32/extended_length_path.h"
#include "platform/win32/utf16_text.h"

namespace korvane {

std::FILE* OpenFile(const char* path, const char* mode, int* error) {
  // Cleared so that an older error can't be taken for this one.
  errno = 0;
  std::FILE* file = _wfopen(ExtendedLengthPathOf(path).c_str(), WideFromUtf8(mode).c_str());
  if (file == nullptr) *error = errno != 0 ? errno : ENOENT;
  return file;
}

}  // namespace korvane
