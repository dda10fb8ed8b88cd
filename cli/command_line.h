// What the user asked for on the command line, and the parser that turns
// argv into it. Parsing never touches the file system.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "application/convert_request.h"
#include "application/output_format.h"

namespace korvane::cli {

enum class Mode {
  kConvert,  // append each input's table to its output
  kInfo,     // print the decoded header of each input
  kPlot,     // draw one input as an SVG picture
  kHelp,
  kVersion,
};

struct CommandLine {
  Mode mode = Mode::kConvert;
  std::vector<std::string> inputs;
  std::string outputFile;    // -o: every table goes to this file
  std::string outputFolder;  // -d: tables go to this folder
  std::string picturePath;   // --plot
  const application::OutputFormat* format = &application::DefaultFormat();  // -f, or the -o name
  long long rows = 0;                // --rows: at most this many data rows (0: no limit)
  bool overwrite = false;            // --overwrite: replace an existing output (not the table)
  bool whole = false;                // --whole: every sample, past the legacy 256 MiB
  bool wavVolts = false;             // --wav-volts: wav amplitudes as float volts, not counts
  bool quiet = false;                // -q: no progress bar
  bool json = false;                 // --info --json
  application::SampleWindow window;  // --start, --stop
};

struct ParseOutcome {
  bool ok = false;
  CommandLine commandLine;
  std::string error;  // what was wrong, when !ok
};

ParseOutcome ParseCommandLine(const std::vector<std::string>& arguments);

// The conversion the command line asks for, without its input and output
// (each input of the batch gives its own); cancel: the interrupt's flag.
application::ConvertRequest RequestFor(const CommandLine& commandLine,
                                       const std::atomic<bool>* cancel);

}  // namespace korvane::cli
