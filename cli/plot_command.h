// korvane-convert --plot PICTURE.svg INPUT: loads the input as a conversion
// would, decimates it and writes the SVG picture.
#pragma once

#include "cli/command_line.h"

namespace korvane::cli {

// Returns the exit status: 0 when the picture was written, else 1.
int DrawPlot(const CommandLine& commandLine);

}  // namespace korvane::cli
