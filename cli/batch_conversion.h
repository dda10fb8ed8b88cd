// Converting every input of the command line in turn: each table to its
// output, each failure reported on its own line, the next input going on.
#pragma once

#include "cli/command_line.h"

namespace korvane::cli {

// Returns the exit status: 0 when every input converted, 1 when any failed.
int ConvertAll(const CommandLine& commandLine);

}  // namespace korvane::cli
