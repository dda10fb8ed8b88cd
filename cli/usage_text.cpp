/*
 * Builds the fixed texts that the command line prints. The help is joined from hand-wrapped
 * literals and two generated parts: the format list, which follows application::OutputFormats(),
 * and the entry for --format, which Entry wraps to the line width. Both generated parts start
 * their descriptions in the same column as the literals. The text is put together once, on the
 * first request, and callers get pointers they must not free.
 */
#include "cli/usage_text.h"

#include <cstddef>
#include <string>

#include "application/output_format.h"
#include "conversion/input/wave_reader.h"

namespace korvane::cli {

// Only a pointer is returned, so the macro has to expand to a string literal or something else
// that lasts as long as the program.
const char* VersionText() { return KORVANE_VERSION; }

namespace {

// Where the descriptions of the options start.
constexpr std::size_t kDescriptionColumn = 23;
// The longest line the descriptions are wrapped to.
constexpr std::size_t kLineWidth = 76;

// name padded to the description column, then words wrapped to
// kLineWidth, the later lines indented to that column.
std::string Entry(const std::string& name, const std::string& words) {
  // name may be at most kDescriptionColumn characters long, since the unsigned subtraction would
  // wrap round to a huge count. "  -f, --format FORMAT" has 21, so two spaces follow it; a name of
  // exactly 23 would touch its description.
  std::string text = name + std::string(kDescriptionColumn - name.size(), ' ');
  std::size_t column = kDescriptionColumn;
  // One word per turn, split at spaces only. A line feed inside words would be counted as an
  // ordinary character and throw column off, so descriptions with their own line breaks belong in
  // FormatEntries. Empty words leave just the padded name.
  for (std::size_t start = 0; start < words.size();) {
    std::size_t end = words.find(' ', start);
    if (end == std::string::npos) end = words.size();
    const std::size_t length = end - start;
    // Past the description column means that the line already holds a word, so a separator is due:
    // either a space or a new line. The first word of a line gets neither, which also means that a
    // word longer than the 53 columns available stands whole on a line of its own and runs over.
    if (column > kDescriptionColumn) {
      // The 1 is the space before the word. At column 70 a word of 5 letters ends exactly at 76
      // and stays; one of 6 would reach 77 and moves to the next line, where column goes back to
      // 23 and then to 29.
      if (column + 1 + length > kLineWidth) {
        text += '\n' + std::string(kDescriptionColumn, ' ');
        column = kDescriptionColumn;
      } else {
        text += ' ';
        ++column;
      }
    }
    text.append(words, start, length);
    column += length;
    // Steps over the space. After the last word start becomes words.size() + 1, which ends the
    // loop as well, so the condition has to be "less than" and not "not equal".
    start = end + 1;
  }
  return text + "\n";
}

// Each format of the list with its own description.
std::string FormatEntries() {
  std::string text;
  // The entries appear in the order of the list, and a format added there shows up here by itself.
  // The sentences in MakeHelpText that name formats, such as those on whole hertz and on
  // --overwrite, are literals and have to be edited by hand.
  for (const application::OutputFormat* format : application::OutputFormats()) {
    std::string name = std::string("  ") + format->name;
    // The same limit as in Entry: with the two leading spaces, a format's name can have at most 21
    // characters, and 20 if a space is to remain before its description.
    text += name + std::string(kDescriptionColumn - name.size(), ' ');
    // help brings its own line breaks and is not wrapped, so its author has to keep each line
    // within the width. Every break is followed by the indentation; a break at the very end would
    // therefore leave a line of blanks, and the closing line feed is added below instead.
    for (const char* c = format->help; *c != '\0'; ++c) {
      text += *c;
      if (*c == '\n') text += std::string(kDescriptionColumn, ' ');
    }
    text += '\n';
  }
  return text;
}

std::string MakeHelpText() {
  // Inserted in two places, under --whole and in the closing paragraph. The "256 MiB" beside each
  // is typed by hand and has to be changed along with kSampleCapacity.
  const std::string capBytes = std::to_string(kSampleCapacity);
  // The concatenation has to begin with a std::string, as two literals cannot be added with +. The
  // literals are aligned by hand to column 23, so a change of kDescriptionColumn moves only the
  // generated entries and leaves these behind.
  return std::string(
             "Usage: korvane-convert INPUT... [-o OUTPUT | -d FOLDER] [-f FORMAT]\n"
             "                       [--rows N] [--overwrite] [--whole] [--wav-volts] [-q]\n"
             "                       [--start BOUND] [--stop BOUND]\n"
             "       korvane-convert --info [--json] [--start BOUND] [--stop BOUND] INPUT...\n"
             "       korvane-convert --plot PICTURE.svg [--start BOUND] [--stop BOUND] INPUT\n"
             "\n"
             "Converts oscilloscope waveform files (a 200-byte header and 16- or 32-bit\n"
             "samples) into tables of time and amplitude. The default is the table the\n"
             "Korvane dialog program writes, byte for byte; it is always appended: an\n"
             "existing output file keeps its content and the new table follows it.\n"
             "\n"
             "Where the tables go:\n"
             "  (no option)          next to each input, extension replaced by .csv\n"
             "                       (cap1.wfm -> cap1.csv)\n"
             "  -o, --output FILE    append every table to FILE (only to an empty file or\n"
             "                       a table: any other file is refused); '-o -' and a\n"
             "                       device or pipe (/dev/stdout) are written into, in\n"
             "                       table, csv, npz or sr\n"
             "  -d, --directory DIR  into the folder DIR (made when missing), named as\n"
             "                       above\n"
             "An input '-' reads standard input; it and a device need -o.\n"
             "An output is never taken from the list of inputs, so 'korvane-convert *.wfm'\n"
             "cannot write into a waveform file.\n"
             "\n"
             "Formats (-f, --format FORMAT):\n") +
         FormatEntries() +
         std::string(
             "npz, mat, sr and wav hold every sample, the values the csv format writes,\n"
             "and the settings; each is chosen by its extension in the -o name too\n"
             "(any case). sr and wav store a sample rate of whole hertz,\n"
             "1 / time step rounded (the settings say when it was rounded); an input\n"
             "whose time step gives none is refused in these two formats.\n"
             "csv, xlsx, npz, mat, sr and wav outputs are new files: an existing one is\n"
             "refused unless --overwrite is given, and a new file appears only once\n"
             "complete.\n") +
         Entry("  -f, --format FORMAT", application::FormatNameList() +
                                            ", in any case (derived names end in " +
                                            application::FormatExtensionList() + ")") +
         "      --rows N         csv and xlsx: at most N data rows; more samples are\n"
         "                       cut into equal buckets of consecutive samples, one\n"
         "                       row each: first time, min, max and mean (columns\n"
         "                       time_s,voltage_V_min,voltage_V_max,voltage_V_mean;\n"
         "                       the mean is summed in double)\n"
         "      --overwrite      every format but table, and --plot: replace an\n"
         "                       existing output\n"
         "      --wav-volts      wav: the amplitudes as 32-bit floats in volts (the csv\n"
         "                       format's values) rather than the samples as PCM\n"
         "\n"
         "A window of samples (every format, --info and --plot):\n"
         "      --start BOUND    the window's first sample\n"
         "      --stop BOUND     the sample after its last (it is left out)\n"
         "                       A BOUND is a sample index, negative counting from\n"
         "                       the end as in a Python slice (--start -1000), or a\n"
         "                       time from the first sample with its unit, s, ms, us\n"
         "                       or ns (--start 1.5ms: the first sample at or after\n"
         "                       it). The samples keep the times they have in the\n"
         "                       whole record; the table's labelled rows are the\n"
         "                       window's first twelve, and the other formats'\n"
         "                       settings say where the window lies. A window with\n"
         "                       no sample of an input fails for that input.\n"
         "\n"
         "Other options:\n"
         "      --whole          read every sample of a file, past the " +
         capBytes +
         " sample\n"
         "                       bytes (256 MiB) the dialog program stops at; also for\n"
         "                       --info and --plot\n"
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
         "  korvane-convert -f csv cap1.wfm\n"
         "      writes cap1.csv for pandas: pd.read_csv('cap1.csv')\n"
         "  korvane-convert cap1.wfm -o cap1.xlsx\n"
         "      writes the workbook cap1.xlsx (chart, settings, data)\n"
         "  korvane-convert -f npz *.wfm\n"
         "      writes cap1.npz, cap2.npz, ... for numpy.load\n"
         "  korvane-convert cap1.wfm -o cap1.sr\n"
         "      writes a sigrok session to open in PulseView or sigrok-cli\n"
         "  korvane-convert -f csv --rows 10000 --overwrite cap1.wfm\n"
         "      replaces cap1.csv by a summary of at most 10000 rows\n"
         "  korvane-convert --whole long.wfm -o long.csv\n"
         "      appends the table of every sample of long.wfm, however long\n"
         "  korvane-convert -f npz --start 1.5ms --stop 2ms cap1.wfm\n"
         "      writes cap1.npz of the samples from 1.5 ms up to 2 ms\n"
         "  korvane-convert --info cap1.wfm\n"
         "  korvane-convert --info --json *.wfm > settings.json\n"
         "  korvane-convert --plot cap1.svg cap1.wfm\n"
         "      draws cap1.wfm into cap1.svg (open it in a web browser)\n"
         "  cat cap1.wfm | korvane-convert -f csv - -o - | head\n"
         "      the plain table of a capture read from a pipe, on standard output\n"
         "\n"
         "Exit status: 0 when every input succeeded, 1 when any failed (each failure is\n"
         "reported on standard error and the other inputs still go on), 2 for a usage\n"
         "error. A failed or interrupted conversion leaves its output file as it was.\n"
         "One conversion reads at most " +
         capBytes +
         " sample bytes (256 MiB) of a file, as\n"
         "the dialog program does; the rest of a longer file is left out with a\n"
         "warning, unless --whole is given. Memory use stays the same whatever the\n"
         "file's size. A file that grows or shrinks while it is read is converted as\n"
         "far as it was read, with a warning.\n";
}

}  // namespace

const char* HelpText() {
  // A function-local static is initialised once even when several threads call at the same time,
  // and it keeps the returned pointer valid after the call. A plain local string would be
  // destroyed on return and leave the pointer dangling.
  static const std::string text = MakeHelpText();
  return text.c_str();
}

// Unlike the help text it has no line feed at its end, so whoever prints it adds one.
const char* UsageHint() { return "Try 'korvane-convert --help' for more information."; }

}  // namespace korvane::cli
