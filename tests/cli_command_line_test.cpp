// The command-line parser on its own: what each accepted spelling asks for,
// and the exact words of each usage error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"

namespace korvane::cli {
namespace {

using application::FormatNamed;
using application::OutputFormat;
using application::OutputFormats;

using Arguments = std::vector<std::string>;

// Runs tables of argument lists through ParseCommandLine and compares each outcome with
// expectations written out by hand. Accepted lists are judged by the fields of
// outcome.commandLine, rejected ones by outcome.ok and the full text of outcome.error. The window
// test goes a step further and hands the parsed line to RequestFor. What the format tests expect
// depends on the build: FormatNamed finds the format and inThisBuild decides whether its writer
// can be asked for. Each row is parsed afresh, so the order of the rows does not matter.
struct AcceptedCase {
  Arguments arguments;
  Mode mode;
  // In the order typed, without options and their values. Only the first "--" is dropped: "a.wfm
  // -- --" leaves {"a.wfm", "--"}.
  Arguments inputs;
  // Empty stands for "not given". The two cannot be confused, because the parser refuses an empty
  // value (-o "" and --output= are mistakes below).
  std::string outputFile;
  std::string outputFolder;
  // Can be set outside kPlot too: "-h --info --plot x.png" expects kHelp with x.png here, so under
  // --help neither the .svg rule nor the clash of --info and --plot is applied.
  std::string picture;
  bool quiet;
  bool json;
};

TEST(CommandLine, AcceptedSpellingsAskForTheRightThing) {
  // Rows fill AcceptedCase by position: after the inputs come output file, output folder and
  // picture, then quiet and json. Swapping two neighbours of the same type still compiles, so
  // check the order when adding a row.
  const AcceptedCase cases[] = {
      {{"a.wfm"}, Mode::kConvert, {"a.wfm"}, "", "", "", false, false},
      {{"a.wfm", "b.wfm", "-q"}, Mode::kConvert, {"a.wfm", "b.wfm"}, "", "", "", true, false},
      {{"--quiet", "a.wfm"}, Mode::kConvert, {"a.wfm"}, "", "", "", true, false},
      // Values: separate, after '=', or glued to the short option.
      {{"a.wfm", "-o", "t.csv"}, Mode::kConvert, {"a.wfm"}, "t.csv", "", "", false, false},
      {{"a.wfm", "--output", "t.csv"}, Mode::kConvert, {"a.wfm"}, "t.csv", "", "", false, false},
      {{"a.wfm", "--output=t.csv"}, Mode::kConvert, {"a.wfm"}, "t.csv", "", "", false, false},
      {{"-ot.csv", "a.wfm"}, Mode::kConvert, {"a.wfm"}, "t.csv", "", "", false, false},
      {{"-o=t.csv", "a.wfm"}, Mode::kConvert, {"a.wfm"}, "=t.csv", "", "", false, false},
      {{"-dout", "a.wfm"}, Mode::kConvert, {"a.wfm"}, "", "out", "", false, false},
      {{"--directory=out", "a.wfm"}, Mode::kConvert, {"a.wfm"}, "", "out", "", false, false},
      {{"-d", "out", "a.wfm"}, Mode::kConvert, {"a.wfm"}, "", "out", "", false, false},
      // A value is taken as it stands, even when it looks like an option.
      {{"a.wfm", "-o", "--info"}, Mode::kConvert, {"a.wfm"}, "--info", "", "", false, false},
      {{"a.wfm", "--output=a=b.csv"}, Mode::kConvert, {"a.wfm"}, "a=b.csv", "", "", false, false},
      // "-" and anything after "--" are inputs; "--" itself is not.
      {{"-"}, Mode::kConvert, {"-"}, "", "", "", false, false},
      {{"--", "-q", "--info"}, Mode::kConvert, {"-q", "--info"}, "", "", "", false, false},
      {{"a.wfm", "--", "--"}, Mode::kConvert, {"a.wfm", "--"}, "", "", "", false, false},
      {{"--info", "a.wfm", "b.wfm"}, Mode::kInfo, {"a.wfm", "b.wfm"}, "", "", "", false, false},
      {{"--json", "--info", "a.wfm"}, Mode::kInfo, {"a.wfm"}, "", "", "", false, true},
      {{"--plot", "p.svg", "a.wfm"}, Mode::kPlot, {"a.wfm"}, "", "", "p.svg", false, false},
      {{"a.wfm", "--plot=P.SVG"}, Mode::kPlot, {"a.wfm"}, "", "", "P.SVG", false, false},
      {{"--plot", "dir/x.svg", "-q", "a.wfm"},
       Mode::kPlot,
       {"a.wfm"},
       "",
       "",
       "dir/x.svg",
       true,
       false},
      // --help and --version win over what else is (or is missing) there.
      {{"--help"}, Mode::kHelp, {}, "", "", "", false, false},
      {{"-h", "--info", "--plot", "x.png"}, Mode::kHelp, {}, "", "", "x.png", false, false},
      {{"-V"}, Mode::kVersion, {}, "", "", "", false, false},
      {{"--version", "-o", "a", "-d", "b"}, Mode::kVersion, {}, "a", "b", "", false, false},
      {{"--version", "--help"}, Mode::kHelp, {}, "", "", "", false, false},
  };
  for (const AcceptedCase& c : cases) {
    std::string shown;
    // The brackets show where each argument begins and ends: {"a.wfm", "-q"} is shown as " [a.wfm]
    // [-q]", and an empty argument as " []".
    for (const std::string& argument : c.arguments) shown += " [" + argument + "]";
    SCOPED_TRACE(shown);
    const ParseOutcome outcome = ParseCommandLine(c.arguments);
    // Leaves the whole test at the first refused row, as the fields checked below mean nothing
    // without a successful parse; the parser's own words are printed with the failure.
    ASSERT_TRUE(outcome.ok) << outcome.error;
    // ok and error must agree: a successful parse leaves no message behind.
    EXPECT_EQ(outcome.error, "");
    const CommandLine& line = outcome.commandLine;
    EXPECT_EQ(line.mode, c.mode);
    EXPECT_EQ(line.inputs, c.inputs);
    EXPECT_EQ(line.outputFile, c.outputFile);
    EXPECT_EQ(line.outputFolder, c.outputFolder);
    EXPECT_EQ(line.picturePath, c.picture);
    EXPECT_EQ(line.quiet, c.quiet);
    EXPECT_EQ(line.json, c.json);
  }
}

// Four orders and spellings of the same window, one for each of plain conversion, --info, --plot
// and a chosen format. A bare integer becomes an index and a number with a unit becomes seconds.
// "-500" as a separate argument is the value of --start, not an unknown option.
TEST(CommandLine, AWindowGoesWithEveryModeAndIntoTheRequest) {
  using application::SampleBound;
  for (const Arguments& arguments :
       {Arguments{"a.wfm", "--start", "-500", "--stop=2ms"},
        Arguments{"--info", "--start=-500", "a.wfm", "--stop", "2ms"},
        Arguments{"--plot", "p.svg", "--stop", "2ms", "--start", "-500", "a.wfm"},
        Arguments{"-f", "npz", "--start", "-500", "--stop", "2ms", "a.wfm"}}) {
    // The first argument is enough to tell the rows apart, since each begins with a different one.
    SCOPED_TRACE(arguments.front());
    const ParseOutcome outcome = ParseCommandLine(arguments);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    // The window is copied out, so the checks below do not depend on how long the request lives.
    const application::SampleWindow window = RequestFor(outcome.commandLine, nullptr).window;
    EXPECT_EQ(window.start.kind, SampleBound::Kind::kIndex);
    // The sign is kept. A negative index counts from the end, and no waveform is at hand here
    // whose length could turn it into a position.
    EXPECT_EQ(window.start.index, -500);
    EXPECT_EQ(window.stop.kind, SampleBound::Kind::kSeconds);
    // Exact equality is fair here: doubling loses nothing in binary floating point, so 2 * 1e-3
    // and 2 / 1000.0 both give the double written as 2e-3.
    EXPECT_EQ(window.stop.seconds, 2e-3);
  }
  // Without --start and --stop the request must say that no window was asked for.
  const ParseOutcome none = ParseCommandLine({"a.wfm"});
  EXPECT_FALSE(RequestFor(none.commandLine, nullptr).window.isSet());
}

// Shared by both tests of mistakes. The error is the bare message, without the program's name or
// the hint about --help, which UsageErrorText adds.
struct MistakeCase {
  Arguments arguments;
  std::string error;
};

TEST(CommandLine, MistakesAreNamedExactly) {
  // The rows also fix how options are read. Short flags are not bundled and only long options
  // split at '=', so "-qo" and "-q=1" are unknown as a whole while "--quiet=yes" is a known option
  // with an unwanted value. Both spellings count as one option, and the message quotes the later
  // one: "-o x.csv --output=y.csv" blames '--output'.
  const MistakeCase cases[] = {
      {{}, "no input file"},
      {{"-q", "--"}, "no input file"},
      {{"--bogus", "a.wfm"}, "unknown option '--bogus'"},
      {{"-qo", "a.wfm"}, "unknown option '-qo'"},
      {{"-q=1", "a.wfm"}, "unknown option '-q=1'"},
      {{"--out=x", "a.wfm"}, "unknown option '--out=x'"},
      {{"--=x", "a.wfm"}, "unknown option '--=x'"},
      // The first mistake is the one reported, even before --help.
      {{"--bogus", "--help"}, "unknown option '--bogus'"},
      {{"--quiet=yes", "a.wfm"}, "option '--quiet' takes no value"},
      {{"--info=1", "a.wfm"}, "option '--info' takes no value"},
      {{"--help=me"}, "option '--help' takes no value"},
      {{"a.wfm", "-o"}, "option '-o' needs a value"},
      {{"a.wfm", "--output="}, "option '--output' needs a value"},
      {{"a.wfm", "-o", ""}, "option '-o' needs a value"},
      {{"a.wfm", "--directory"}, "option '--directory' needs a value"},
      {{"a.wfm", "--plot"}, "option '--plot' needs a value"},
      {{"a.wfm", "-o", "x.csv", "-o", "y.csv"}, "option '-o' given twice"},
      {{"a.wfm", "-o", "x.csv", "--output=y.csv"}, "option '--output' given twice"},
      {{"a.wfm", "-dx", "-d", "y"}, "option '-d' given twice"},
      {{"--plot", "a.svg", "--plot", "b.svg", "c.wfm"}, "option '--plot' given twice"},
      {{"a.wfm", "-o", "x.csv", "-d", "."}, "-o and -d cannot be combined"},
      {{"--info", "--plot", "p.svg", "a.wfm"}, "--info and --plot cannot be combined"},
      {{"--json", "a.wfm"}, "--json only goes with --info"},
      {{"--json", "--plot", "p.svg", "a.wfm"}, "--json only goes with --info"},
      {{"--info", "a.wfm", "-o", "x.csv"}, "--info writes no table: -o and -d do not apply"},
      {{"--info", "a.wfm", "-d", "."}, "--info writes no table: -o and -d do not apply"},
      {{"--plot", "p.svg", "a.wfm", "-d", "."}, "--plot writes no table: -o and -d do not apply"},
      {{"--info"}, "no input file"},
      {{"--plot", "p.svg"}, "no input file"},
      {{"--plot", "p.svg", "a.wfm", "b.wfm"}, "--plot draws exactly one input"},
      // The picture's name guards a waveform from being drawn over.
      {{"--plot", "b.wfm", "a.wfm"}, "the picture's name must end in .svg: 'b.wfm'"},
      {{"--plot", ".svg", "a.wfm"}, "the picture's name must end in .svg: '.svg'"},
      {{"--plot", "a.svg.png", "a.wfm"}, "the picture's name must end in .svg: 'a.svg.png'"},
      {{"a.wfm", "--start"}, "option '--start' needs a value"},
      {{"a.wfm", "--stop", "1", "--stop=2"}, "option '--stop' given twice"},
      {{"a.wfm", "--start", "1.5"},
       "--start needs a sample index (negative counts from the end) or a time with its unit "
       "(s, ms, us or ns), not '1.5'"},
      {{"--info", "a.wfm", "--stop=2min"},
       "--stop needs a sample index (negative counts from the end) or a time with its unit "
       "(s, ms, us or ns), not '2min'"},
  };
  for (const MistakeCase& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += " [" + argument + "]";
    SCOPED_TRACE(shown);
    const ParseOutcome outcome = ParseCommandLine(c.arguments);
    // Does not stop the test, so when a mistake is wrongly accepted the comparison of the messages
    // still runs, and so do the remaining rows.
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, c.error);
  }
}

// The format is taken from -f if given, otherwise from the extension of the -o name, otherwise it
// is the table. So "-o x.wav -f csv" gives csv, and "x.sr.csv" gives the table because only the
// last extension counts.
TEST(CommandLine, FormatComesFromTheOptionOrTheOutputName) {
  const struct {
    Arguments arguments;
    // The format's own lower-case name, used both to look it up and to compare with the parsed
    // one, even where the row types NPZ or X.MAT.
    const char* format;
  } cases[] = {
      {{"a.wfm"}, "table"},
      {{"a.wfm", "-o", "t.csv"}, "table"},  // .csv stays the appended table
      {{"a.wfm", "-f", "csv"}, "csv"},
      {{"a.wfm", "-o", "b.xlsx"}, "xlsx"},
      {{"a.wfm", "-f", "npz"}, "npz"},
      {{"a.wfm", "--format=mat"}, "mat"},
      {{"a.wfm", "-fsr"}, "sr"},
      {{"a.wfm", "-f", "wav", "--overwrite"}, "wav"},
      // The name in any case, as the extension.
      {{"a.wfm", "-f", "NPZ"}, "npz"},
      {{"a.wfm", "--format=Csv"}, "csv"},
      // The extension in any case; the option wins over the name.
      {{"a.wfm", "-o", "x.npz"}, "npz"},
      {{"a.wfm", "-o", "dir.v2/X.MAT"}, "mat"},
      {{"a.wfm", "-o", "x.Sr"}, "sr"},
      {{"a.wfm", "-o", "x.WAV"}, "wav"},
      {{"a.wfm", "-o", "x.wav", "-f", "csv"}, "csv"},
      {{"a.wfm", "-o", "x.npz", "-f", "sr"}, "sr"},
      // A bare extension names no file of that kind; nor does a longer one.
      {{"a.wfm", "-o", ".npz"}, "table"},
      {{"a.wfm", "-o", "x.srt"}, "table"},
      {{"a.wfm", "-o", "x.sr.csv"}, "table"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += " [" + argument + "]";
    SCOPED_TRACE(shown);
    const ParseOutcome outcome = ParseCommandLine(c.arguments);
    const OutputFormat* format = FormatNamed(c.format);
    // Must stop the test, since the next line reads through the pointer.
    ASSERT_NE(format, nullptr);
    // A known format whose writer was left out is refused by its own name, however it was asked
    // for: in a build without npz, "-f NPZ" and "-o x.npz" both expect "--format npz is not in
    // this build".
    if (!format->inThisBuild()) {
      EXPECT_EQ(outcome.error,
                std::string("--format ") + c.format + " is not in this build: use --format csv");
      continue;
    }
    ASSERT_TRUE(outcome.ok) << outcome.error;
    // Compares the text of the names; EXPECT_EQ on two char pointers would compare addresses.
    EXPECT_STREQ(outcome.commandLine.format->name, c.format);
  }
}

TEST(CommandLine, FormatMistakesAreNamedExactly) {
  // No row depends on the build, so "-f npz --rows 5" must complain about --rows even where npz is
  // left out. A bad value is reported before a bad combination: "-f npz --rows 0" names the 0, not
  // the clash with npz.
  const MistakeCase cases[] = {
      {{"a.wfm", "-f", "NPZZ"}, "unknown format 'NPZZ' (table, csv, xlsx, npz, mat, sr or wav)"},
      {{"a.wfm", "-f", "h5"}, "unknown format 'h5' (table, csv, xlsx, npz, mat, sr or wav)"},
      {{"a.wfm", "--rows", "5"},
       "--rows does not apply to the legacy table, which is never summarised"},
      {{"a.wfm", "-f", "npz", "--rows", "5"},
       "--rows does not apply to npz, which stores every sample"},
      {{"a.wfm", "-o", "x.mat", "--rows=9"},
       "--rows does not apply to mat, which stores every sample"},
      {{"a.wfm", "-f", "sr", "--rows", "1"},
       "--rows does not apply to sr, which stores every sample"},
      {{"a.wfm", "-o", "x.wav", "--rows", "2"},
       "--rows does not apply to wav, which stores every sample"},
      {{"a.wfm", "-f", "npz", "--rows", "0"},
       "--rows needs a whole number of rows above 0, not '0'"},
      {{"a.wfm", "--plot", "p.svg", "-f", "sr"},
       "--plot writes no table: --format and --rows do not apply"},
      {{"a.wfm", "--info", "--overwrite"},
       "--info writes no table: --format, --rows and --overwrite do not apply"},
      // The input taken for the picture's name.
      {{"--plot", "demo.wfm"}, "the picture's name is missing: --plot PICTURE.svg INPUT"},
      {{"--plot", "p.svg"}, "no input file"},
      {{"a.wfm", "-f", "npz", "--wav-volts"}, "--wav-volts only goes with --format wav"},
      {{"a.wfm", "--wav-volts"}, "--wav-volts only goes with --format wav"},
      {{"a.wfm", "-f", "wav", "--wav-volts=yes"}, "option '--wav-volts' takes no value"},
  };
  for (const MistakeCase& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += " [" + argument + "]";
    SCOPED_TRACE(shown);
    const ParseOutcome outcome = ParseCommandLine(c.arguments);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, c.error);
  }
  // Several inputs can share one -o file only if the format can be appended to, which these
  // cannot. The name "x" has no extension, so the format comes from -f alone.
  for (const char* format : {"npz", "mat", "sr", "wav"}) {
    // Elsewhere the format itself is missing, so this message is expected only where the writer
    // exists.
    if (FormatNamed(format)->inThisBuild()) {
      EXPECT_EQ(ParseCommandLine({"a.wfm", "b.wfm", "-o", "x", "-f", format}).error,
                std::string("several inputs cannot share one -o file: a ") + format +
                    " output is never appended (use -d or no -o)");
    }
  }
}

}  // namespace
}  // namespace korvane::cli
