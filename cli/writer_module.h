// Opening the module that holds a format's writer (export/module_entry.h).
#pragma once

#include <string>

#include "export/module_entry.h"

namespace korvane::cli {

// Opens the module fileName, which stays loaded to the process's end (HDF5
// registers exit handlers), and returns its entry entryName; null with
// *error set to the loader's words when either cannot be had. The module is
// looked for beside the program (its RUNPATH on Linux), never in the
// current directory.
void* OpenWriterModule(const char* fileName, const char* entryName, std::string* error);

}  // namespace korvane::cli
