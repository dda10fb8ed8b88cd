// Texts that came from outside (a file's name, which may be any bytes) made
// fit for the files that store them: decoded as UTF-8, each byte that
// starts no valid sequence read as U+FFFD, the replacement character.
#pragma once

#include <string>

namespace korvane {

// The code points of bytes, read as UTF-8 with U+FFFD for each byte that
// starts no valid sequence (a stray continuation byte, an overlong form, a
// surrogate, a sequence cut short).
std::u32string DecodeUtf8(const std::string& bytes);

// bytes as valid UTF-8: itself when it is.
std::string ValidUtf8(const std::string& bytes);

// bytes as text an XML 1.0 document can hold: valid UTF-8, with U+FFFD for
// the control characters XML forbids (all below U+0020 but tab, line feed
// and carriage return) and for U+FFFE and U+FFFF.
std::string XmlText(const std::string& bytes);

}  // namespace korvane
