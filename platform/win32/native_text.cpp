#include "application/native_text.h"

namespace korvane::application {

// The arguments arrive as UTF-16 and are made UTF-8 at the entry point
// (cli/main.cpp), well formed: nothing is left to convert.
std::string NativeToUtf8(const std::string& text) { return text; }

}  // namespace korvane::application
