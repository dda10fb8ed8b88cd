// Wildcards in the arguments, expanded as a POSIX shell would: cmd.exe and
// PowerShell leave "korvane-convert *.wfm" to the program. Implemented in
// platform/posix (where the shell has done it) and platform/win32.
#pragma once

#include <string>
#include <vector>

namespace korvane::cli {

// Each argument with "*" or "?" in its last name becomes the names it
// matches ("*" any run of characters, "?" one, case ignored; a name that
// begins with "." only for a pattern that does), sorted, written with the
// argument's own folder part; one that matches nothing stays as it is, so
// that its failure names it. Arguments and results are UTF-8.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments);

}  // namespace korvane::cli
