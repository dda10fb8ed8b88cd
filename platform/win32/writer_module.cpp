#include <windows.h>

#include <cstring>

#include "application/writer_module.h"
#include "platform/win32/system_error.h"

namespace korvane::application {

void* OpenWriterModule(const char* fileName, const char* entryName, std::string* error) {
  // Only from the program's own folder and the system's, never from the
  // current directory.
  HMODULE module = LoadLibraryExA(
      fileName, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  void* entry =
      module != nullptr ? reinterpret_cast<void*>(GetProcAddress(module, entryName)) : nullptr;
  if (entry == nullptr) {
    *error = std::string(fileName) + ": " + std::strerror(ErrnoFromWin32Error(GetLastError()));
  }
  return entry;
}

}  // namespace korvane::application
