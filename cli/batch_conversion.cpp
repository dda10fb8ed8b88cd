#include "cli/batch_conversion.h"

#include <memory>
#include <string>

#include "cli/failure_message.h"
#include "cli/file_checks.h"
#include "cli/interrupt.h"
#include "cli/output_naming.h"
#include "cli/progress_bar.h"
#include "cli/progress_line.h"
#include "cli/terminal.h"
#include "cli/writer_module.h"
#include "conversion/convert.h"
#include "conversion/wave_reader.h"

namespace korvane::cli {

namespace {

// As a shell reports a process ended by SIGINT.
constexpr int kExitInterrupted = 130;

// Why an input cannot even be tried, or "" when it can.
std::string ReasonNotToConvert(const std::string& input, const std::string& output, bool appends) {
  if (IsFolder(input)) return FolderInputReason();
  if (SameExistingFile(input, output)) {
    return appends ? TableOverInputReason(output) : OutputOverInputReason(output);
  }
  return "";
}

// The chosen format's writer. moduleEntry: the opened module's entry, for
// a format whose writer is in one.
RecordWriterFunction WriterFor(const OutputFormat& format, void* moduleEntry) {
  if (format.writer.inProcess != nullptr) return format.writer.inProcess;
  const auto entry = reinterpret_cast<ModuleWriterEntry>(moduleEntry);
  return [entry](const WaveRecord& record, const char* output, const ConversionOptions& options) {
    ConversionResult result;
    entry(&record, output, &options, &result);
    return result;
  };
}

std::int64_t SampleByteLimit(const CommandLine& line) {
  return line.whole ? kNoSampleByteLimit : kDefaultSampleByteLimit;
}

std::unique_ptr<ProgressBar> StartProgressBar(const CommandLine& line, const std::string& input) {
  WaveRecord record;
  // A pipe is read once, by the conversion: the bar then goes without a count.
  const bool known =
      !IsStream(input) && LoadWaveHeader(input.c_str(), &record, SampleByteLimit(line)).ok();
  auto bar = std::make_unique<ProgressBar>(input, known ? record.samples.count : 0,
                                           known ? record.samples.width : 2);
  bar->Start();
  return bar;
}

// Converts one input; true when its table was appended.
bool ConvertOne(const CommandLine& line, const std::string& input, const std::string& output,
                void* moduleEntry, bool showProgress, const std::atomic<bool>* interrupted) {
  const OutputFormat& format = *line.format;
  const std::string refusal = ReasonNotToConvert(input, output, format.appends());
  if (!refusal.empty()) {
    ReportFailure(input, refusal);
    return false;
  }
  std::unique_ptr<ProgressBar> bar = showProgress ? StartProgressBar(line, input) : nullptr;
  ConversionOptions options;
  options.cancel = interrupted;
  options.sampleByteLimit = SampleByteLimit(line);
  // Summaries and most formats need the sample count before they write.
  if (!format.has(kWrittenAsTheyCome) || line.rows > 0) {
    options.streams = StreamHandling::kCountFirst;
  }
  if (!format.appends()) {
    options.openOutput = line.overwrite ? &OpenReplacingFileTableOutput : &OpenNewFileTableOutput;
  }
  options.replaceOutput = line.overwrite;
  options.maxRows = line.rows;
  options.inputName = FileNamePart(input);
  const ConversionResult result =
      ConvertWaveFileWith(input.c_str(), output.c_str(), WriterFor(format, moduleEntry), options);
  if (bar) {
    bar->Finish(result.ok() ? RenderFinishedLine(input, output, result.rowsWritten,
                                                 result.bytesWritten, bar->SecondsSinceStart())
                            : "");
  }
  if (!result.ok()) {
    ReportFailure(input, FailureReason(result, output, format.appends()));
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
