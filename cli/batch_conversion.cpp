#include "cli/batch_conversion.h"

#include <cerrno>
#include <memory>
#include <string>

#include "cli/failure_message.h"
#include "cli/file_checks.h"
#include "cli/format_conversion.h"
#include "cli/interrupt.h"
#include "cli/output_naming.h"
#include "cli/progress_bar.h"
#include "cli/progress_line.h"
#include "cli/terminal.h"
#include "cli/writer_module.h"
#include "conversion/pipeline/convert.h"
#include "conversion/input/wave_reader.h"

namespace korvane::cli {

namespace {

// As a shell reports a process ended by SIGINT.
constexpr int kExitInterrupted = 130;

std::unique_ptr<ProgressBar> StartProgressBar(const CommandLine& line, const std::string& input) {
  WaveRecord record;
  // A pipe is read once, by the conversion: the bar then goes without a count.
  const bool known =
      !IsStream(input) && LoadWaveHeader(input.c_str(), &record, SampleByteLimit(line.whole)).ok();
  auto bar = std::make_unique<ProgressBar>(input, known ? record.samples.count : 0,
                                           known ? record.samples.width : 2);
  bar->Start();
  return bar;
}

// Converts one input; true when its table was appended.
bool ConvertOne(const CommandLine& line, const std::string& input, const std::string& output,
                void* moduleEntry, bool showProgress, const std::atomic<bool>* interrupted) {
  const OutputFormat& format = *line.format;
  const std::string refusal = ReasonNotToConvert(input, output, format);
  if (!refusal.empty()) {
    ReportFailure(input, refusal);
    return false;
  }
  std::unique_ptr<ProgressBar> bar = showProgress ? StartProgressBar(line, input) : nullptr;
  FormatRequest request;
  request.rows = line.rows;
  request.overwrite = line.overwrite;
  request.whole = line.whole;
  request.wavVolts = line.wavVolts;
  request.cancel = interrupted;
  request.moduleEntry = moduleEntry;
  const FormatConversion conversion = ConvertToFormat(input, output, format, request);
  const ConversionResult& result = conversion.result;
  if (bar) {
    bar->Finish(result.ok() ? RenderFinishedLine(input, output, result.rowsWritten,
                                                 result.bytesWritten, bar->SecondsSinceStart())
                            : "");
  }
  if (!conversion.ok()) {
    ReportFailure(input, conversion.reason);
    return false;
  }
  if (result.samplesTruncated) {
    ReportTruncation(input, result.inputBytes, result.sampleBytesRead,
                     result.sampleBytesRead / result.sampleWidth, "converted");
  }
  if (result.inputResized) ReportResizedInput(input, result);
  return true;
}

}  // namespace

int ConvertAll(const CommandLine& commandLine) {
  if (!commandLine.outputFolder.empty()) {
    const int error = CheckFolder(commandLine.outputFolder);
    if (error != 0) {
      ReportFailure(commandLine.outputFolder, OutputFolderReason(error));
      return 1;
    }
  }
  // The format's module, opened once before the first input: without it no
  // input can be converted.
  void* moduleEntry = nullptr;
  const FormatWriter& writer = commandLine.format->writer;
  if (writer.inProcess == nullptr) {
    std::string loaderError;
    moduleEntry = OpenWriterModule(writer.moduleFile, writer.moduleEntry, &loaderError);
    if (moduleEntry == nullptr) {
      ReportFailure(writer.moduleFile, ModuleLoadReason(commandLine.format->name, loaderError));
      return 1;
    }
  }
  const bool showProgress = !commandLine.quiet && StandardErrorIsTerminal();
  const std::atomic<bool>* interrupted = InstallInterruptHandler();
  bool allConverted = true;
  for (const std::string& input : commandLine.inputs) {
    const std::string output =
        OutputPathFor(input, commandLine.outputFile, commandLine.outputFolder, NativePathStyle(),
                      commandLine.format->extension);
    if (!ConvertOne(commandLine, input, output, moduleEntry, showProgress, interrupted)) {
      allConverted = false;
    }
    if (interrupted->load(std::memory_order_relaxed)) {
      // The files not yet converted are left alone.
      return kExitInterrupted;
    }
  }
  return allConverted ? 0 : 1;
}

}  // namespace korvane::cli
