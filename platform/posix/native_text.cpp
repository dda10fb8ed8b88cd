#include "application/native_text.h"

#include "conversion/input/unicode_text.h"

namespace korvane::application {

// Bytes that are not UTF-8 (a name from an old Latin-1 system) become U+FFFD,
// so the JSON or SVG around them stays readable.
std::string NativeToUtf8(const std::string& text) { return ValidUtf8(text); }

}  // namespace korvane::application
