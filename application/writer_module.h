// Opening the module that holds a format's writer (export/module_entry.h),
// on Linux: the Windows builds link every writer in (output_format.h).
#pragma once

#include <string>

#include "export/module_entry.h"

namespace korvane::application {

// The entry entryName of the module fileName, opened the first time it is
// asked for and kept to the process's end (HDF5 registers exit handlers):
// a batch or a Python session opens each module once. Null with *error set
// to the loader's words when either cannot be had (asked again next time).
// Safe from several threads at once.
ModuleWriterEntry WriterModuleEntry(const char* fileName, const char* entryName,
                                    std::string* error);

// The loader's side of it, without the keeping (platform/posix): the
// module is looked for beside the program (its RUNPATH), never in the
// current directory.
void* OpenWriterModule(const char* fileName, const char* entryName, std::string* error);

}  // namespace korvane::application
