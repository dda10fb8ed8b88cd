#include "cli/batch_conversion.h"

#include <memory>
#include <string>

#include "application/convert_request.h"
#include "application/failure_message.h"
#include "application/file_checks.h"
#include "application/output_naming.h"
#include "application/standard_streams.h"
#include "cli/failure_report.h"
#include "cli/interrupt.h"
#include "cli/progress_bar.h"
#include "cli/progress_line.h"
#include "cli/terminal.h"

namespace korvane::cli {

namespace {

using application::ConvertOutcome;
using application::ConvertRequest;
using application::FailureKind;

// As a shell reports a process ended by SIGINT.
constexpr int kExitInterrupted = 130;

// What the batch does after one input.
enum class Next { kGoOn, kFailedGoOn, kStop };

// What the line at the end counts.
FinishedCount CountOf(const ConvertRequest& request, const ConvertOutcome& outcome) {
  FinishedCount count;
  if (!request.format->writesRows()) {
    count.count = outcome.samplesConverted;
    count.counted = "sample";
    return count;
  }
  count.count = outcome.rowsWritten;
  if (outcome.rowsWritten < outcome.samplesConverted) {
    count.summarisedSamples = outcome.samplesConverted;
  }
  return count;
}

// Converts one input, reporting its failure or warnings.
Next ConvertOne(const ConvertRequest& base, const std::string& input, const std::string& output,
                bool showProgress) {
  ConvertRequest request = base;
  request.input = input;
  request.output = output;
  // The bar appears once the header is known; a pipe read as it comes goes
  // without a count.
  std::unique_ptr<ProgressBar> bar;
  if (showProgress) {
    request.onHeader = [&](const application::InputHeader& header) {
      // The bar counts the samples read: rows where each makes one (the
      // tables written as the samples come, unsummarised).
      const bool rowPerSample =
          request.format->has(application::kWrittenAsTheyCome) && request.rows == 0;
      bar = std::make_unique<ProgressBar>(input, header.sampleCount > 0 ? header.sampleCount : 0,
                                          header.record.samples.width,
                                          rowPerSample ? "rows" : "samples");
      bar->Start();
    };
  }
  const ConvertOutcome outcome = application::Convert(request);
  if (bar) {
    bar->Finish(outcome.succeeded()
                    ? RenderFinishedLine(input, output, CountOf(request, outcome),
                                         outcome.bytesWritten, bar->SecondsSinceStart())
                    : "");
  }
  if (outcome.failure.kind == FailureKind::kModule) {
    // Said of the module's file; without it no input can be converted.
    ReportFailure(outcome.failure.path, outcome.failure.reason);
    return Next::kStop;
  }
  if (!outcome.succeeded()) {
    ReportFailure(input, outcome.failure.reason);
    return Next::kFailedGoOn;
  }
  if (outcome.cutAtCap) {
    // The record's samples within the cap, which a window was placed in.
    ReportTruncation(input, outcome.inputBytes, outcome.sampleBytesRead,
                     outcome.sampleBytesRead / outcome.sampleWidth, "converted");
  }
  if (outcome.inputResized) ReportFailure(input, application::ResizedInputWarningReason(outcome));
  return Next::kGoOn;
}

}  // namespace

int ConvertAll(const CommandLine& commandLine) {
  if (!commandLine.outputFolder.empty()) {
    // Made when missing, with its parents, as `mkdir -p` would.
    const int error = application::MakeFolders(commandLine.outputFolder);
    if (error != 0) {
      ReportFailure(commandLine.outputFolder, application::OutputFolderReason(error));
      return 1;
    }
  }
  const bool showProgress = !commandLine.quiet && StandardErrorIsTerminal();
  const std::atomic<bool>* interrupted = InstallInterruptHandler();
  const ConvertRequest request = RequestFor(commandLine, interrupted);
  bool allConverted = true;
  for (const std::string& input : commandLine.inputs) {
    if (commandLine.outputFile.empty() &&
        (input == application::kStandardStream || application::NamesADevice(input))) {
      // "/dev/stdin.npz" or "-.csv" would be no one's file.
      ReportFailure(input, application::UnnamedOutputReason());
      allConverted = false;
      continue;
    }
    const std::string output =
        application::OutputPathFor(input, commandLine.outputFile, commandLine.outputFolder,
                                   application::NativePathStyle(), commandLine.format->extension);
    const Next next = ConvertOne(request, input, output, showProgress);
    if (next == Next::kStop) return 1;
    if (next == Next::kFailedGoOn) allConverted = false;
    if (interrupted->load(std::memory_order_relaxed)) {
      // The files not yet converted are left alone.
      return kExitInterrupted;
    }
  }
  return allConverted ? 0 : 1;
}

}  // namespace korvane::cli
