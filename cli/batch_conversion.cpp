#include "cli/batch_conversion.h"

#include <cerrno>
#include <memory>
#include <string>

#include "cli/failure_message.h"
#include "cli/file_checks.h"
#include "cli/interrupt.h"
#include "cli/output_naming.h"
#include "cli/progress_bar.h"
#include "cli/progress_line.h"
#include "cli/terminal.h"
#include "conversion/convert.h"
#include "conversion/plain_csv_writer.h"
#include "conversion/sample_source.h"
#include "conversion/wave_reader.h"
#if defined(KORVANE_HAVE_XLSX) || defined(KORVANE_HAVE_EXPORTS)
#include "export/export_module.h"
#endif
#ifdef KORVANE_HAVE_EXPORTS
#include "export/export_request.h"
#include "export/mat_version_choice.h"
#include "export/npz_archive_writer.h"
#include "export/sigrok_session_writer.h"
#endif

namespace korvane::cli {

namespace {

// As a shell reports a process ended by SIGINT.
constexpr int kExitInterrupted = 130;

bool Appends(const CommandLine& line) { return line.format == OutputFormat::kTable; }

// Why an input cannot even be tried, or "" when it can.
std::string ReasonNotToConvert(const std::string& input, const std::string& output, bool appends) {
  if (IsFolder(input)) return FolderInputReason();
  if (SameExistingFile(input, output)) {
    return appends ? TableOverInputReason(output) : OutputOverInputReason(output);
  }
  return "";
}

// The module whose writer the format needs (see export/export_module.h), or
// null when the program writes it itself (mat: only a record past Level 5's
// limit needs the module, which is opened for it alone).
#if defined(KORVANE_HAVE_XLSX) || defined(KORVANE_HAVE_EXPORTS)
const ExportModule* ModuleFor(OutputFormat format) {
  switch (format) {
    case OutputFormat::kWav: return &kWavModule;
    case OutputFormat::kXlsx: return &kXlsxModule;
    default: return nullptr;
  }
}
#endif

#ifdef KORVANE_HAVE_EXPORTS
using ExportFunction = ConversionResult (*)(const WaveRecord&, const char*, const ExportRequest&,
                                            const ConversionOptions&);

// mat: Level 5, written here; a record past its limit (only with --whole)
// as MAT 7.3 through korvane-mat.so where the build has it, the module then
// opened for the first time.
ConversionResult WriteMatOfEitherVersion(const WaveRecord& record, const char* output,
                                         const ExportRequest& request,
                                         const ConversionOptions& options) {
  MatWriter writeMat73;
#ifdef KORVANE_HAVE_MAT73
  writeMat73 = [](const WaveRecord& large, const char* path, const ExportRequest& known,
                  const ConversionOptions& given) {
    ConversionResult result;
    std::string loaderError;
    const auto write =
        reinterpret_cast<ExportModuleEntry>(OpenExportModule(kMatModule, &loaderError));
    if (write == nullptr) {
      // One line for the input, as for any failure of it; the others go on.
      result.status = ConversionStatus::kTooLargeForFormat;
      result.systemError = ELIBACC;
      return result;
    }
    write(&large, path, &known, &given, &result);
    return result;
  };
#endif
  return WriteMatVersionFor(record, output, request, options, writeMat73);
}

// The writer of npz, mat or sr, or null for the formats of the modules.
ExportFunction ExportFor(OutputFormat format) {
  switch (format) {
    case OutputFormat::kNpz: return &WriteNpzArchive;
    case OutputFormat::kMat: return &WriteMatOfEitherVersion;
    case OutputFormat::kSr: return &WriteSigrokSession;
    default: return nullptr;
  }
}
#endif

// The writer of the chosen format, or null for the legacy table. moduleEntry:
// the opened module's entry, for the formats written by one.
RecordWriterFunction WriterFor(const CommandLine& line, const std::string& input,
                               void* moduleEntry) {
  const std::int64_t rows = line.rows;
  switch (line.format) {
    case OutputFormat::kTable: break;
    case OutputFormat::kCsv:
      return
          [rows](const WaveRecord& record, const char* output, const ConversionOptions& options) {
            return WritePlainCsvRecord(record, output, rows, options);
          };
    case OutputFormat::kXlsx:
#ifdef KORVANE_HAVE_XLSX
    {
      WorkbookRequest request;
      request.fileName = FileNamePart(input);
      request.maxRows = rows;
      request.replace = line.overwrite;
      const auto write = reinterpret_cast<WorkbookModuleEntry>(moduleEntry);
      return [request, write](const WaveRecord& record, const char* output,
                              const ConversionOptions& options) {
        ConversionResult result;
        write(&record, output, &request, &options, &result);
        return result;
      };
    }
#else
      break;  // refused by the command-line parser
#endif
    case OutputFormat::kNpz:
    case OutputFormat::kMat:
    case OutputFormat::kSr:
    case OutputFormat::kWav:
#ifdef KORVANE_HAVE_EXPORTS
    {
      ExportRequest request;
      request.fileName = FileNamePart(input);
      request.replace = line.overwrite;
      const ExportFunction write = ExportFor(line.format);
      const auto writeInModule = reinterpret_cast<ExportModuleEntry>(moduleEntry);
      return [request, write, writeInModule](const WaveRecord& record, const char* output,
                                             const ConversionOptions& options) {
        ExportRequest known = request;
        // Known from the open input (a pipe was copied first): nothing is
        // read twice.
        known.samplesTruncated = record.source->cutAtLimit();
        if (write != nullptr) return write(record, output, known, options);
        ConversionResult result;
        writeInModule(&record, output, &known, &options, &result);
        return result;
      };
    }
#else
      break;  // refused by the command-line parser
#endif
  }
  (void)input;
  (void)moduleEntry;
  return nullptr;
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
  const std::string refusal = ReasonNotToConvert(input, output, Appends(line));
  if (!refusal.empty()) {
    ReportFailure(input, refusal);
    return false;
  }
  std::unique_ptr<ProgressBar> bar = showProgress ? StartProgressBar(line, input) : nullptr;
  ConversionOptions options;
  options.cancel = interrupted;
  options.sampleByteLimit = SampleByteLimit(line);
  // Summaries and the binary formats need the sample count before they write.
  if (!(line.format == OutputFormat::kTable ||
        (line.format == OutputFormat::kCsv && line.rows == 0))) {
    options.streams = StreamHandling::kCountFirst;
  }
  const RecordWriterFunction writer = WriterFor(line, input, moduleEntry);
  if (writer) {
    options.openOutput = line.overwrite ? &OpenReplacingFileTableOutput : &OpenNewFileTableOutput;
  }
  const ConversionResult result =
      writer ? ConvertWaveFileWith(input.c_str(), output.c_str(), writer, options)
             : ConvertWaveFileDetailed(input.c_str(), output.c_str(), options);
  if (bar) {
    bar->Finish(result.ok() ? RenderFinishedLine(input, output, result.rowsWritten,
                                                 result.bytesWritten, bar->SecondsSinceStart())
                            : "");
  }
  if (!result.ok()) {
    ReportFailure(input, FailureReason(result, output, Appends(line)));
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
#if defined(KORVANE_HAVE_XLSX) || defined(KORVANE_HAVE_EXPORTS)
  if (const ExportModule* module = ModuleFor(commandLine.format)) {
    std::string loaderError;
    moduleEntry = OpenExportModule(*module, &loaderError);
    if (moduleEntry == nullptr) {
      ReportFailure(module->fileName,
                    ModuleLoadReason(FormatName(commandLine.format), loaderError));
      return 1;
    }
  }
#endif
  const bool showProgress = !commandLine.quiet && StandardErrorIsTerminal();
  const std::atomic<bool>* interrupted = InstallInterruptHandler();
  bool allConverted = true;
  for (const std::string& input : commandLine.inputs) {
    const std::string output =
        OutputPathFor(input, commandLine.outputFile, commandLine.outputFolder, NativePathStyle(),
                      OutputExtension(commandLine.format));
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
