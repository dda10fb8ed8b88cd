/*
 * Parses in two passes over shared members. The first walks the arguments from left to right,
 * files each as an input or an option, and keeps values that need interpreting as raw text. The
 * second interprets those texts and tests combinations, which has to wait because a conflicting
 * option may come later in the list. An empty error text stands for success: the first error ends
 * the walk and skips the second pass. The request builder at the end serves the checks as well as
 * outside callers, so both work from the same settings.
 */
#include "cli/command_line.h"

#include <cctype>

#include "application/failure_message.h"
#include "application/output_naming.h"

namespace korvane::cli {

namespace {

using application::RequestProblem;

bool EndsWithSvg(const std::string& path) { return application::EndsWithExtension(path, ".svg"); }

// "1000" -> 1000; anything but a plain positive decimal number -> 0.
long long PositiveCount(const std::string& text) {
  // Eighteen digits is the longest length that fits whatever the digits are: 999999999999999999 is
  // below the long long maximum of about 9.22e18, so the loop cannot overflow. A longer text gives
  // 0, just as a malformed one does.
  if (text.empty() || text.size() > 18) return 0;
  long long value = 0;
  for (const char c : text) {
    // Signs, spaces and points are refused, so "+5" and "1e3" give 0, while leading zeros are
    // accepted: "007" gives 7.
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Holds the arguments by reference, so they must outlive it, and collects results in members that
// Run() does not clear: one parser is good for one run.
class Parser {
 public:
  explicit Parser(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  ParseOutcome Run() {
    bool optionsEnded = false;
    // The header has no increment because TakeOption() may move next_ as well, when an option's
    // value is the argument after it.
    for (next_ = 0; next_ < arguments_.size() && outcome_.error.empty();) {
      const std::string argument = arguments_[next_++];
      // A lone "-" and an empty argument count as inputs, and so does everything after "--", even
      // a name like "-x.wfm".
      if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
        line_.inputs.push_back(argument);
      } else if (argument == "--") {
        optionsEnded = true;
      } else {
        TakeOption(argument);
      }
    }
    // Check() could overwrite the error of the walk, so it runs only after a clean one.
    if (outcome_.error.empty()) Check();
    outcome_.ok = outcome_.error.empty();
    // Handed over on failure too, in whatever state parsing had reached.
    outcome_.commandLine = line_;
    return outcome_;
  }

 private:
  void TakeOption(const std::string& argument) {
    // "--name=value" and "-oVALUE" carry their value inline.
    std::string name = argument;
    std::string inlineValue;
    bool hasInlineValue = false;
    const std::size_t equals = argument.find('=');
    if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      // Only the first '=' splits: "--plot=a=b.svg" gives the name "--plot" and the value
      // "a=b.svg".
      name = argument.substr(0, equals);
      inlineValue = argument.substr(equals + 1);
      hasInlineValue = true;
    } else if (argument.size() > 2 && argument[1] != '-' &&
               (argument[1] == 'o' || argument[1] == 'd' || argument[1] == 'f')) {
      // "-oout.csv" gives "-o" and "out.csv". An '=' has no special meaning here, so "-o=x" names
      // the file "=x". Other letters do not combine: "-qV" stays whole and ends as an unknown
      // option.
      name = argument.substr(0, 2);
      inlineValue = argument.substr(2);
      hasInlineValue = true;
    }

    if (name == "-h" || name == "--help") {
      help_ = true;
    } else if (name == "-V" || name == "--version") {
      version_ = true;
    } else if (name == "-q" || name == "--quiet") {
      line_.quiet = true;
    } else if (name == "--info") {
      info_ = true;
    } else if (name == "--json") {
      line_.json = true;
    } else if (name == "--overwrite") {
      line_.overwrite = true;
    } else if (name == "--whole") {
      line_.whole = true;
    } else if (name == "--wav-volts") {
      line_.wavVolts = true;
    } else if (name == "-f" || name == "--format") {
      TakeValue(name, hasInlineValue, inlineValue, &format_);
      // Branches that take a value return at once, so that only the plain flags reach the test at
      // the end.
      return;
    } else if (name == "--rows") {
      TakeValue(name, hasInlineValue, inlineValue, &rows_);
      return;
    } else if (name == "-o" || name == "--output") {
      TakeValue(name, hasInlineValue, inlineValue, &line_.outputFile);
      return;
    } else if (name == "-d" || name == "--directory") {
      TakeValue(name, hasInlineValue, inlineValue, &line_.outputFolder);
      return;
    } else if (name == "--start") {
      TakeValue(name, hasInlineValue, inlineValue, &start_);
      return;
    } else if (name == "--stop") {
      TakeValue(name, hasInlineValue, inlineValue, &stop_);
      return;
    } else if (name == "--plot") {
      TakeValue(name, hasInlineValue, inlineValue, &line_.picturePath);
      plot_ = true;
      return;
    } else {
      outcome_.error = "unknown option '" + argument + "'";
      return;
    }
    // Refuses "--quiet=1" and also "--quiet=", since hasInlineValue tells an empty value from none
    // at all.
    if (hasInlineValue) outcome_.error = "option '" + name + "' takes no value";
  }

  void TakeValue(const std::string& name, bool hasInlineValue, const std::string& inlineValue,
                 std::string* target) {
    // A filled target means the option came before, under either spelling: "-o a --output=b" stops
    // here. An empty value is itself an error, so it cannot hide a first use. Plain flags may be
    // repeated.
    if (!target->empty()) {
      outcome_.error = "option '" + name + "' given twice";
      return;
    }
    // The following argument is taken whatever it looks like. That lets "--start -100" pass a
    // negative index, and it also makes "-o -q" name a file "-q".
    if (hasInlineValue) {
      *target = inlineValue;
    } else if (next_ < arguments_.size()) {
      *target = arguments_[next_++];
    }
    // Catches "--rows=", an empty following argument, and an option that ends the list with
    // nothing left to take.
    if (target->empty()) outcome_.error = "option '" + name + "' needs a value";
  }

  void Check() {
    // Help, then version, win over every combination below, so "--help --json" is no error. An
    // error from the walk still comes first, because Check() is not reached then.
    if (help_) {
      line_.mode = Mode::kHelp;
      return;
    }
    if (version_) {
      line_.mode = Mode::kVersion;
      return;
    }
    const bool namesOutput = !line_.outputFile.empty() || !line_.outputFolder.empty();
    // --overwrite applies to the picture too.
    const bool shapesOutput = !format_.empty() || !rows_.empty() || (line_.overwrite && !plot_);
    if (!format_.empty()) {
      // Any letter case, as the -o name's extension.
      std::string name = format_;
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      line_.format = application::FormatNamed(name);
      // The null must not stay in line_.format, which the caller receives even on failure, so the
      // default takes its place. The message quotes the name as typed, not the lowered copy.
      if (line_.format == nullptr) {
        line_.format = &application::DefaultFormat();
        outcome_.error = application::UnknownFormatReason(format_);
        return;
      }
    } else {
      // The output name's extension is consulted only without --format, so an explicit format wins
      // over it.
      line_.format = &application::FormatForOutputName(line_.outputFile);
    }
    if (!rows_.empty()) {
      // Text that is no positive count becomes 0, which in line_.rows also stands for "no limit".
      // The test therefore belongs here, where rows_ is known to have been given.
      line_.rows = PositiveCount(rows_);
      if (application::RowLimitProblem(line_.rows) != RequestProblem::kNone) {
        outcome_.error = application::RequestProblemReason(RequestProblem::kRowsNotAboveZero,
                                                           *line_.format, rows_);
        return;
      }
    }
    // A bad --start is reported without looking at --stop, so its message is not overwritten.
    if (!TakeBound("--start", start_, &line_.window.start) ||
        !TakeBound("--stop", stop_, &line_.window.stop)) {
      return;
    }
    const application::OutputFormat& format = *line_.format;
    // Built only now because it copies the format, rows and window settled above. RequestFor()
    // leaves the output out, so it is added by hand, and nothing runs here that a cancel flag
    // could stop.
    application::ConvertRequest request = RequestFor(line_, nullptr);
    request.output = line_.outputFile;
    const RequestProblem problem = application::ValidateRequest(request);
    // The first branch that matches gives the one error reported, and later branches rely on
    // earlier ones. With --info and --plot together already caught, the wording below can pick the
    // option's name from info_ alone.
    if (info_ && plot_) {
      outcome_.error = "--info and --plot cannot be combined";
    } else if (line_.json && !info_) {
      outcome_.error = "--json only goes with --info";
    } else if ((info_ || plot_) && namesOutput) {
      outcome_.error =
          std::string(info_ ? "--info" : "--plot") + " writes no table: -o and -d do not apply";
    } else if (info_ && shapesOutput) {
      outcome_.error = "--info writes no table: --format, --rows and --overwrite do not apply";
    } else if (plot_ && shapesOutput) {
      outcome_.error = "--plot writes no table: --format and --rows do not apply";
    } else if (problem != RequestProblem::kNone && !plot_) {
      // A plot writes no table, so a problem with the table request does not stop it.
      outcome_.error = application::RequestProblemReason(problem, format, rows_);
    } else if (!format.appends() && !line_.outputFile.empty() && line_.inputs.size() > 1) {
      outcome_.error = std::string("several inputs cannot share one -o file: a ") + format.name +
                       " output is never appended (use -d or no -o)";
    } else if (!line_.outputFile.empty() && !line_.outputFolder.empty()) {
      outcome_.error = "-o and -d cannot be combined";
    } else if (plot_ && line_.inputs.empty() && !EndsWithSvg(line_.picturePath)) {
      // `--plot demo.wfm`: the input was taken for the picture.
      outcome_.error = "the picture's name is missing: --plot PICTURE.svg INPUT";
    } else if (line_.inputs.empty()) {
      outcome_.error = "no input file";
    } else if (plot_ && line_.inputs.size() != 1) {
      outcome_.error = "--plot draws exactly one input";
    } else if (plot_ && !EndsWithSvg(line_.picturePath)) {
      // Guards `--plot cap1.wfm cap2.wfm` from overwriting a waveform.
      outcome_.error = "the picture's name must end in .svg: '" + line_.picturePath + "'";
    }
    // Set even when an error was found. With neither flag the mode keeps its default, kConvert.
    if (info_) line_.mode = Mode::kInfo;
    if (plot_) line_.mode = Mode::kPlot;
  }

  // An option not given leaves *bound untouched and counts as success; the empty text never
  // reaches the parser.
  bool TakeBound(const char* name, const std::string& text, application::SampleBound* bound) {
    if (text.empty() || application::ParseSampleBound(text, bound)) return true;
    outcome_.error = std::string(name) +
                     " needs a sample index (negative counts from the end) or a time with "
                     "its unit (s, ms, us or ns), not '" +
                     text + "'";
    return false;
  }

  const std::vector<std::string>& arguments_;
  // These four hold values as typed, for Check() to interpret and quote in messages. Empty means
  // not given.
  std::string format_;
  std::string start_;
  std::string stop_;
  std::string rows_;
  // Index of the next unread argument, advanced by both Run() and TakeValue().
  std::size_t next_ = 0;
  CommandLine line_;
  ParseOutcome outcome_;
  bool help_ = false;
  bool version_ = false;
  bool info_ = false;
  bool plot_ = false;
};

}  // namespace

ParseOutcome ParseCommandLine(const std::vector<std::string>& arguments) {
  return Parser(arguments).Run();
}

application::ConvertRequest RequestFor(const CommandLine& commandLine,
                                       const std::atomic<bool>* cancel) {
  application::ConvertRequest request;
  request.format = commandLine.format;
  request.rows = commandLine.rows;
  request.overwrite = commandLine.overwrite;
  request.whole = commandLine.whole;
  request.wavVolts = commandLine.wavVolts;
  request.window = commandLine.window;
  // Fixed for every request from the command line; no option changes these two.
  request.appendOnlyToTables = true;
  request.dashIsStandardStream = true;
  request.cancel = cancel;
  return request;
}

}  // namespace korvane::cli
