// A file's size in the words every face reports what was written with
// (korvane-convert's finished line, the converter window's rows).
#pragma once

#include <cstdint>
#include <string>

namespace korvane::application {

// 950 -> "950 bytes", 55300 -> "55.3 kB", 4360000000 -> "4.36 GB".
std::string SizeText(std::int64_t bytes);

}  // namespace korvane::application
