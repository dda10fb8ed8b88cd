// What the user asked for on the command line, and the parser that turns
// argv into it. Parsing never touches the file system.
#pragma once

#include <string>
#include <vector>

namespace korvane::cli {

enum class Mode {
  kConvert,  // append each input's table to its output
  kInfo,     // print the decoded header of each input
  kPlot,     // draw one input as an SVG picture
  kHelp,
  kVersion,
};

// What a conversion writes.
enum class OutputFormat {
  kTable,  // the legacy table, appended
  kCsv,    // the plain CSV table, a new file
  kXlsx,   // the workbook, a new file
  kNpz,    // the NumPy archive, a new file
  kMat,    // the MATLAB/Octave mat file (Level 5, or 7.3 past its limit), a new file
  kSr,     // the sigrok session, a new file
  kWav,    // the 32-bit float WAV, a new file
};

// Whether this build writes workbooks (where libxlsxwriter was found).
bool WorkbooksAvailable();
// Whether this build writes npz, sr and wav, and mat unless
// MatFilesAvailable() says otherwise (where their libraries were found).
bool BinaryExportsAvailable();
// Whether this build writes mat (the Linux build, where HDF5 is).
bool MatFilesAvailable();

// The format's name on the command line: "table", "csv", "npz", ...
const char* FormatName(OutputFormat format);
// The extension of derived output names: ".csv", ".xlsx", ".npz", ...
const char* OutputExtension(OutputFormat format);

struct CommandLine {
  Mode mode = Mode::kConvert;
  std::vector<std::string> inputs;
  std::string outputFile;                      // -o: every table goes to this file
  std::string outputFolder;                    // -d: tables go to this folder
  std::string picturePath;                     // --plot
  OutputFormat format = OutputFormat::kTable;  // -f, or from the -o name
  long long rows = 0;                          // --rows: at most this many data rows (0: no limit)
  bool overwrite = false;  // --overwrite: replace an existing output (not the table)
  bool whole = false;      // --whole: every sample, past the legacy 256 MiB
  bool quiet = false;      // -q: no progress bar
  bool json = false;       // --info --json
};

struct ParseOutcome {
  bool ok = false;
  CommandLine commandLine;
  std::string error;  // what was wrong, when !ok
};

ParseOutcome ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace korvane::cli
