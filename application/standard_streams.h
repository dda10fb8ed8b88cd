// Standard input and output as a conversion's input and output, for "-" on
// the command line: read and written as binary, front to back.
#pragma once

#include <memory>
#include <string>

#include "conversion/job/table_output.h"
#include "conversion/job/wave_input.h"

namespace korvane::application {

// The name that stands for standard input (as input) or output (as -o).
inline const std::string kStandardStream = "-";

// An OpenWaveInputFunction: standard input, whatever path says.
std::unique_ptr<WaveInput> OpenStandardInput(const char* path, int* error);

// Whether input names standard input: "-" where the face lets it stand for it.
bool NamesStandardInput(const std::string& input, bool dashIsStandardStream);

// How input is opened: OpenStandardInput where it names standard input,
// else null (the file itself).
OpenWaveInputFunction InputOpener(const std::string& input, bool dashIsStandardStream);

// An OpenTableOutputFunction: standard output, whatever path says. What was
// written cannot be taken back: Discard only stops.
std::unique_ptr<TableOutput> OpenStandardOutput(const char* path, int* error);

// An OpenTableOutputFunction for a device or a pipe named by path
// (/dev/stdout, a FIFO): written into as it is, appended to when it is a
// file after all (/dev/stdout redirected to one), never replaced or renamed.
std::unique_ptr<TableOutput> OpenDeviceOutput(const char* path, int* error);

}  // namespace korvane::application
