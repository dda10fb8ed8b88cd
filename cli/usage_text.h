// The texts of --help and --version, and the hint printed after a usage error.
#pragma once

namespace korvane::cli {

// The program's version, the project's four-part version from CMake.
const char* VersionText();

// The whole --help text, ending in a line feed.
const char* HelpText();

// "Try 'korvane-convert --help' for more information."
const char* UsageHint();

}  // namespace korvane::cli
