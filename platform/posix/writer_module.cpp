#include "application/writer_module.h"

#include <dlfcn.h>

namespace korvane::application {

void* OpenWriterModule(const char* fileName, const char* entryName, std::string* error) {
  // A bare name: the loader looks in LD_LIBRARY_PATH and then in the
  // RUNPATH of the program ($ORIGIN/...), never in the current directory.
  // RTLD_LOCAL keeps the module's copy of the conversion core to itself.
  void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
  void* entry = handle != nullptr ? dlsym(handle, entryName) : nullptr;
  if (entry == nullptr) {
    const char* reason = dlerror();
    *error = reason != nullptr ? reason : fileName;
  }
  return entry;
}

}  // namespace korvane::application
