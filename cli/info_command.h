// korvane-convert --info [--json] INPUT...: the decoded header of each input
// on standard output; unreadable inputs reported on standard error.
#pragma once

#include "cli/command_line.h"

namespace korvane::cli {

// Returns the exit status: 0 when every input could be read, else 1.
int PrintInfo(const CommandLine& commandLine);

}  // namespace korvane::cli
