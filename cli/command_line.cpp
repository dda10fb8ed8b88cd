#include "cli/command_line.h"

#include <cctype>

namespace korvane::cli {

namespace {

bool EndsWithSvg(const std::string& path) {
  if (path.size() < 5) return false;  // a bare ".svg" names no picture
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".svg";
}

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  ParseOutcome Run() {
    bool optionsEnded = false;
    for (next_ = 0; next_ < arguments_.size() && outcome_.error.empty();) {
      const std::string argument = arguments_[next_++];
      if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
        line_.inputs.push_back(argument);
      } else if (argument == "--") {
        optionsEnded = true;
      } else {
        TakeOption(argument);
      }
    }
    if (outcome_.error.empty()) Check();
    outcome_.ok = outcome_.error.empty();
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
      name = argument.substr(0, equals);
      inlineValue = argument.substr(equals + 1);
      hasInlineValue = true;
    } else if (argument.size() > 2 && argument[1] != '-' &&
               (argument[1] == 'o' || argument[1] == 'd')) {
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
    } else if (name == "-o" || name == "--output") {
      TakeValue(name, hasInlineValue, inlineValue, &line_.outputFile);
      return;
    } else if (name == "-d" || name == "--directory") {
      TakeValue(name, hasInlineValue, inlineValue, &line_.outputFolder);
      return;
    } else if (name == "--plot") {
      TakeValue(name, hasInlineValue, inlineValue, &line_.picturePath);
      plot_ = true;
      return;
    } else {
      outcome_.error = "unknown option '" + argument + "'";
      return;
    }
    if (hasInlineValue) outcome_.error = "option '" + name + "' takes no value";
  }

  void TakeValue(const std::string& name, bool hasInlineValue, const std::string& inlineValue,
                 std::string* target) {
    if (!target->empty()) {
      outcome_.error = "option '" + name + "' given twice";
      return;
    }
    if (hasInlineValue) {
      *target = inlineValue;
    } else if (next_ < arguments_.size()) {
      *target = arguments_[next_++];
    }
    if (target->empty()) outcome_.error = "option '" + name + "' needs a value";
  }

  void Check() {
    if (help_) {
      line_.mode = Mode::kHelp;
      return;
    }
    if (version_) {
      line_.mode = Mode::kVersion;
      return;
    }
    const bool namesOutput = !line_.outputFile.empty() || !line_.outputFolder.empty();
    if (info_ && plot_) {
      outcome_.error = "--info and --plot cannot be combined";
    } else if (line_.json && !info_) {
      outcome_.error = "--json only goes with --info";
    } else if ((info_ || plot_) && namesOutput) {
      outcome_.error =
          std::string(info_ ? "--info" : "--plot") + " writes no table: -o and -d do not apply";
    } else if (!line_.outputFile.empty() && !line_.outputFolder.empty()) {
      outcome_.error = "-o and -d cannot be combined";
    } else if (line_.inputs.empty()) {
      outcome_.error = "no input file";
    } else if (plot_ && line_.inputs.size() != 1) {
      outcome_.error = "--plot draws exactly one input";
    } else if (plot_ && !EndsWithSvg(line_.picturePath)) {
      // Guards `--plot cap1.wfm cap2.wfm` from overwriting a waveform.
      outcome_.error = "the picture's name must end in .svg: '" + line_.picturePath + "'";
    }
    if (info_) line_.mode = Mode::kInfo;
    if (plot_) line_.mode = Mode::kPlot;
  }

  const std::vector<std::string>& arguments_;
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

}  // namespace korvane::cli
