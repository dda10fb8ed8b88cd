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
#include "conversion/convert.h"
#include "conversion/plain_csv_writer.h"
#include "conversion/sample_source.h"
#include "conversion/wave_reader.h"
#ifdef KORVANE_HAVE_XLSX
#include "export/xlsx_workbook_writer.h"
#endif
#ifdef KORVANE_HAVE_EXPORTS
#include "export/export_request.h"
#include "export/mat_file_writer.h"
#include "export/npz_archive_writer.h"
#include "export/sigrok_session_writer.h"
#include "export/wav_file_writer.h"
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

#ifdef KORVANE_HAVE_EXPORTS
using ExportFunction = ConversionResult (*)(const WaveRecord&, const char*, const ExportRequest&,
                                            const ConversionOptions&);

ExportFunction ExportFor(OutputFormat format) {
  switch (format) {
    case OutputFormat::kNpz: return &WriteNpzArchive;
    case OutputFormat::kMat: return &WriteMatFile;
    case OutputFormat::kSr: return &WriteSigrokSession;
    case OutputFormat::kWav: return &WriteWavFile;
    default: return nullptr;
  }
}
#endif

// The writer of the chosen format, or null for the legacy table.
RecordWriterFunction WriterFor(const CommandLine& line, const std::string& input) {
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
      return [request](const WaveRecord& record, const char* output,
                       const ConversionOptions& options) {
        return WriteXlsxWorkbook(record, output, request, options);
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
      return [request, write](const WaveRecord& record, const char* output,
                              const ConversionOptions& options) {
        ExportRequest known = request;
        // Known from the open input (a pipe was copied first): nothing is
        // read twice.
        known.samplesTruncated = record.source->cutAtLimit();
        return write(record, output, known, options);
      };
    }
#else
      break;  // refused by the command-line parser
#endif
  }
  (void)input;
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
                bool showProgress, const std::atomic<bool>* interrupted) {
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
  const RecordWriterFunction writer = WriterFor(line, input);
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
  const bool showProgress = !commandLine.quiet && StandardErrorIsTerminal();
  const std::atomic<bool>* interrupted = InstallInterruptHandler();
  bool allConverted = true;
  for (const std::string& input : commandLine.inputs) {
    const std::string output =
        OutputPathFor(input, commandLine.outputFile, commandLine.outputFolder, NativePathStyle(),
                      OutputExtension(commandLine.format));
    if (!ConvertOne(commandLine, input, output, showProgress, interrupted)) allConverted = false;
    if (interrupted->load(std::memory_order_relaxed)) {
      // The files not yet converted are left alone.
      return kExitInterrupted;
    }
  }
  return allConverted ? 0 : 1;
}

}  // namespace korvane::cli
