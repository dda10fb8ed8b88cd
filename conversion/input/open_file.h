// Opening a file by its name, which is UTF-8 everywhere in Korvane: on
// Windows through the wide API, so that any name the file system holds can
// be opened whatever the system's code page, and paths past 260 characters
// too. Implemented in platform/.
#pragma once

#include <cstdio>

namespace korvane {

// std::fopen(path, mode), with path in UTF-8; on failure null, with *error
// the errno-style reason.
std::FILE* OpenFile(const char* path, const char* mode, int* error);

}  // namespace korvane
