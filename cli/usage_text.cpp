/*
 * Supplies the program's fixed texts as pointers to constant strings, so callers print them
 * without copying or freeing anything.
 */
#include "cli/usage_text.h"

namespace korvane::cli {

const char* VersionText() { return KORVANE_VERSION; }

// The text is written by hand and takes nothing from the constants of the code. The 200-byte
// header and the limit of 268435456 bytes (256 x 1024 x 1024) are repeated here as digits, so a
// change to either, to an option or to an exit status has to be made here as well.
const char* HelpText() {
  // The compiler joins these pieces into one string with nothing between them, so each line needs
  // its own \n; without it two lines of help would run together.
  return "Usage: korvane-convert INPUT... [-o OUTPUT | -d FOLDER] [-q]\n"
         "       korvane-convert --info [--json] INPUT...\n"
         "       korvane-convert --plot PICTURE.svg INPUT\n"
         "\n"
         "Converts oscilloscope waveform files (a 200-byte header and 16- or 32-bit\n"
         "samples) into CSV tables of time and amplitude, byte for byte as the Korvane\n"
         "dialog program writes them. A table is always appended: an existing output\n"
         "file keeps its content and the new table follows it.\n"
         "\n"
         "Where the tables go:\n"
         "  (no option)          next to each input, extension replaced by .csv\n"
         "                       (cap1.wfm -> cap1.csv)\n"
         "  -o, --output FILE    append every table to FILE\n"
         "  -d, --directory DIR  into the existing folder DIR, named as above\n"
         "An output is never taken from the list of inputs, so 'korvane-convert *.wfm'\n"
         "cannot write into a waveform file.\n"
         "\n"
         "Other options:\n"
         "  -q, --quiet          no progress bar (percent, rows, MB/s of waveform data\n"
         "                       and time left; only shown when standard error is a\n"
         "                       terminal, never written into a table)\n"
         "      --info           print each input's acquisition settings instead of\n"
         "                       converting, worded as in the table; with --json, as\n"
         "                       JSON for scripts\n"
         "      --plot FILE.svg  draw the waveform of one input as an SVG picture\n"
         "  -h, --help           show this help\n"
         "  -V, --version        show the program's version\n"
         "\n"
         "Examples:\n"
         "  korvane-convert cap1.wfm -o table.csv\n"
         "      appends the table of cap1.wfm to table.csv\n"
         "  korvane-convert *.wfm\n"
         "      writes cap1.csv next to cap1.wfm, cap2.csv next to cap2.wfm, ...\n"
         "  korvane-convert -d tables *.wfm\n"
         "      the same tables, in the folder tables\n"
         "  korvane-convert --info cap1.wfm\n"
         "  korvane-convert --info --json *.wfm > settings.json\n"
         "  korvane-convert --plot cap1.svg cap1.wfm\n"
         "      draws cap1.wfm into cap1.svg (open it in a web browser)\n"
         "\n"
         "Exit status: 0 when every input succeeded, 1 when any failed (each failure is\n"
         "reported on standard error and the other inputs still go on), 2 for a usage\n"
         "error. A failed conversion leaves its output file as it was.\n"
         "One conversion reads at most 268435456 sample bytes (256 MiB) of a file; the\n"
         "rest of a longer file is left out with a warning.\n";
}

// Has no line feed at its end, unlike the help text, so whoever prints it ends the line.
const char* UsageHint() { return "Try 'korvane-convert --help' for more information."; }

}  // namespace korvane::cli
