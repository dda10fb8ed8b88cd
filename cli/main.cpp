// korvane-convert: the command-line converter. Turns waveform files into the
// same CSV tables as the dialog program, and tells why when it cannot.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/batch_conversion.h"
#include "cli/command_line.h"
#include "cli/failure_report.h"
#include "cli/info_command.h"
#include "cli/plot_command.h"
#include "cli/usage_text.h"
#include "cli/wildcard_arguments.h"

#ifdef _WIN32
#include "platform/win32/utf16_text.h"
#endif

namespace {

int RunConverter(const std::vector<std::string>& arguments) {
  using namespace korvane::cli;
  const ParseOutcome parsed = ParseCommandLine(ExpandWildcards(arguments));
  if (!parsed.ok) {
    ReportUsageError(parsed.error);
    return 2;
  }
  const CommandLine& line = parsed.commandLine;
  int status = 0;
  switch (line.mode) {
    case Mode::kHelp: std::fputs(HelpText(), stdout); break;
    case Mode::kVersion: std::printf("%s\n", VersionText()); break;
    case Mode::kInfo: status = PrintInfo(line); break;
    case Mode::kPlot: return DrawPlot(line);
    case Mode::kConvert: return ConvertAll(line);
  }
  // A script reading --info through a full disk or a closed pipe must not
  // take a cut-off report for a whole one.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    ReportStandardOutputFailure();
    return 1;
  }
  return status;
}

}  // namespace

#ifdef _WIN32
// The wide entry point (linked with -municode): the command line as UTF-16,
// so that every name NTFS holds arrives whole, whatever the ANSI code page;
// from here on it is UTF-8.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(korvane::Utf8FromWide(argv[i]));
  return RunConverter(arguments);
}
#else
int main(int argc, char** argv) {
  // Past a file size limit (ulimit -f) a write then fails with EFBIG, which
  // is reported and cleaned up as a full disk is, instead of the signal
  // ending the program mid-write without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  return RunConverter(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
