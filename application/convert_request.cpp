#include "application/convert_request.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "application/failure_message.h"
#include "application/file_checks.h"
#include "application/output_naming.h"
#include "application/standard_streams.h"
#ifndef _WIN32
#include "application/writer_module.h"
#endif
#include "conversion/input/open_file.h"
#include "conversion/input/sample_source.h"
#include "conversion/pipeline/convert.h"
#include "conversion/table/table_rows.h"

namespace korvane::application {

namespace {

// The longest row limit korvane-convert reads: 18 digits.
constexpr std::int64_t kMostRows = 999999999999999999;

ConvertFailure Failure(FailureKind kind, int systemError, std::string path, std::string reason) {
  ConvertFailure failure;
  failure.kind = kind;
  failure.systemError = systemError;
  failure.path = std::move(path);
  failure.reason = std::move(reason);
  return failure;
}

// The format's writer, or null with the failure to load its module.
RecordWriterFunction WriterFor(const OutputFormat& format, ConvertFailure* failure) {
  if (format.writer.inProcess != nullptr) return format.writer.inProcess;
#ifdef _WIN32
  // The Windows programs link every writer in (output_format.h) and open
  // no module: a descriptor that names one is refused as a missing module.
  *failure = Failure(FailureKind::kModule, 0, format.writer.moduleFile,
                     ModuleLoadReason(format.name, std::string(format.writer.moduleFile) +
                                                       ": no modules in the Windows build"));
  return nullptr;
#else
  std::string loaderError;
  const ModuleWriterEntry entry =
      WriterModuleEntry(format.writer.moduleFile, format.writer.moduleEntry, &loaderError);
  if (entry == nullptr) {
    *failure = Failure(FailureKind::kModule, 0, format.writer.moduleFile,
                       ModuleLoadReason(format.name, loaderError));
    return nullptr;
  }
  return [entry](const WaveRecord& record, const char* output, const ConversionOptions& options) {
    ConversionResult result;
    entry(&record, output, &options, &result);
    return result;
  };
#endif
}

bool ReadsStandardInput(const ConvertRequest& request) {
  return NamesStandardInput(request.input, request.dashIsStandardStream);
}

bool WritesStandardOutput(const ConvertRequest& request) {
  return request.dashIsStandardStream && request.output == kStandardStream;
}

// A device or a pipe (/dev/stdout, a FIFO): the formats written front to
// back write into it; the others only with overwrite, as before (their
// libraries may need to seek, which a pipe cannot).
bool IsDeviceOutput(const std::string& output) {
  return KindOfPath(output) == PathKind::kOther || NamesADevice(output);
}

// Whether output is a regular file that is neither empty nor a table: a
// plain csv, a PDF, ... which appending the table would damage.
bool HoldsSomethingElseThanATable(const std::string& output) {
  if (KindOfPath(output) != PathKind::kRegularFile || NamesADevice(output)) return false;
  int error = 0;
  std::FILE* file = OpenFile(output.c_str(), "rb", &error);
  // One that cannot be read is left to the conversion to report.
  if (file == nullptr) return false;
  char start[TableRowFormatter::kMaxTitleRowLength];
  const std::size_t size = std::fread(start, 1, sizeof start, file);
  std::fclose(file);
  return size > 0 && !BeginsWithTitleRow(start, size);
}

// A folder, the output over the input itself, a device for a format that
// needs a file, or (when asked) a file that is no table as the table's output.
ConvertFailure RefusalToConvert(const ConvertRequest& request) {
  const std::string& input = request.input;
  const std::string& output = request.output;
  const OutputFormat& format = *request.format;
  const bool fromFile = !ReadsStandardInput(request);
  if (fromFile && IsFolder(input)) {
    // EISDIR: the system's own word for it, for callers that report errno.
    return Failure(FailureKind::kRefusedInput, EISDIR, input, FolderInputReason());
  }
  if (WritesStandardOutput(request)) return ConvertFailure{};
  if (fromFile && SameExistingFile(input, output)) {
    return Failure(FailureKind::kRefusedInput, 0, output,
                   format.appends() ? TableOverInputReason(output) : OutputOverInputReason(output));
  }
  if (IsDeviceOutput(output) && !format.has(kWrittenFrontToBack) && !request.overwrite) {
    return Failure(FailureKind::kOutput, 0, output, DeviceOutputReason(output, format));
  }
  if (format.appends() && request.appendOnlyToTables && HoldsSomethingElseThanATable(output)) {
    return Failure(FailureKind::kOutput, 0, output, ForeignTableOutputReason(output));
  }
  return ConvertFailure{};
}

FailureKind KindOf(ConversionStatus status) {
  switch (status) {
    case ConversionStatus::kOk: break;
    case ConversionStatus::kInputOpenFailed:
    case ConversionStatus::kInputReadFailed:
    case ConversionStatus::kInputTooShort:
    case ConversionStatus::kNoSamples:
    case ConversionStatus::kInputShrank:
    // The stream's own copy: the failure is said of the input.
    case ConversionStatus::kStreamCopyFailed: return FailureKind::kInput;
    case ConversionStatus::kBufferUnavailable: return FailureKind::kMemory;
    case ConversionStatus::kOutputOpenFailed:
    case ConversionStatus::kOutputWriteFailed: return FailureKind::kOutput;
    case ConversionStatus::kCancelled: return FailureKind::kCancelled;
    case ConversionStatus::kNoSampleRate:
    case ConversionStatus::kTooLargeForFormat: return FailureKind::kUnsuitableInput;
  }
  return FailureKind::kNone;
}

ConversionOptions OptionsFor(const ConvertRequest& request) {
  const OutputFormat& format = *request.format;
  ConversionOptions options;
  options.cancel = request.cancel;
  options.sampleByteLimit = SampleByteLimit(request.whole);
  // Summaries and most formats need the sample count before they write,
  // and so does a window, which may count from the end.
  if (!format.has(kWrittenAsTheyCome) || request.rows > 0 || request.window.isSet()) {
    options.streams = StreamHandling::kCountFirst;
  }
  if (!format.appends()) {
    options.openOutput =
        request.overwrite ? &OpenReplacingFileTableOutput : &OpenNewFileTableOutput;
  }
  options.replaceOutput = request.overwrite;
  if (format.has(kWrittenFrontToBack) && IsDeviceOutput(request.output)) {
    options.openOutput = &OpenDeviceOutput;
  }
  if (WritesStandardOutput(request)) options.openOutput = &OpenStandardOutput;
  options.maxRows = request.rows;
  options.wavVolts = request.wavVolts;
  options.inputName = FileNamePart(request.input);
  options.openInput = request.openInput;
  if (ReadsStandardInput(request) && options.openInput == nullptr) {
    options.openInput = &OpenStandardInput;
  }
  if (request.progress != nullptr) options.progress = ProgressSink(request.progress);
  return options;
}

ConvertOutcome OutcomeOf(const ConvertRequest& request, const ConversionResult& result) {
  ConvertOutcome outcome;
  outcome.rowsWritten = result.rowsWritten;
  outcome.bytesWritten = result.bytesWritten;
  outcome.sampleWidth = result.sampleWidth;
  outcome.inputBytes = result.inputBytes;
  outcome.sampleBytesRead = result.sampleBytesRead;
  if (result.sampleWidth > 0)
    outcome.samplesConverted = result.sampleBytesRead / result.sampleWidth;
  outcome.cutAtCap = result.samplesTruncated;
  outcome.inputResized = result.inputResized;
  outcome.inputBytesAtEnd = result.inputBytesAtEnd;
  if (!result.ok()) {
    const FailureKind kind = KindOf(result.status);
    const bool aboutOutput = kind == FailureKind::kOutput || kind == FailureKind::kCancelled;
    outcome.failure = Failure(
        kind, result.systemError, aboutOutput ? request.output : request.input,
        // A failed conversion never gives a new file the output's
        // name: what is there now was there before.
        FailureReason(result, request.output, request.format->appends(), Exists(request.output)));
    outcome.rowsWritten = 0;
    outcome.bytesWritten = 0;
    outcome.samplesConverted = 0;
  }
  return outcome;
}

}  // namespace

std::int64_t SampleByteLimit(bool whole) {
  return whole ? kNoSampleByteLimit : kDefaultSampleByteLimit;
}

RequestProblem RowLimitProblem(std::int64_t rows) {
  return rows >= 1 && rows <= kMostRows ? RequestProblem::kNone : RequestProblem::kRowsNotAboveZero;
}

RequestProblem ValidateRequest(const ConvertRequest& request) {
  const OutputFormat& format = *request.format;
  if (request.rows < 0 || request.rows > kMostRows) return RequestProblem::kRowsNotAboveZero;
  if (request.rows > 0 && format.appends()) return RequestProblem::kRowsOnAppendedTable;
  if (request.rows > 0 && !format.has(kSummarised)) return RequestProblem::kRowsOnEverySampleFormat;
  if (request.wavVolts && std::string(format.name) != "wav") {
    return RequestProblem::kWavVoltsOnOtherFormat;
  }
  if (request.overwrite && format.appends()) return RequestProblem::kOverwriteOnAppendedTable;
  if (!format.inThisBuild()) return RequestProblem::kFormatNotInThisBuild;
  if (WritesStandardOutput(request) && !format.has(kWrittenFrontToBack)) {
    return RequestProblem::kNotWrittenToAStream;
  }
  return RequestProblem::kNone;
}

ConvertOutcome Convert(const ConvertRequest& request) {
  const OutputFormat& format = *request.format;
  ConvertOutcome outcome;
  const RequestProblem problem = ValidateRequest(request);
  if (problem != RequestProblem::kNone) {
    outcome.failure = Failure(FailureKind::kRequest, 0, "",
                              RequestProblemReason(problem, format, std::to_string(request.rows)));
    outcome.failure.problem = problem;
    return outcome;
  }
  // The module first: without it no input of a batch can be converted.
  const RecordWriterFunction writer = WriterFor(format, &outcome.failure);
  if (writer == nullptr) return outcome;
  outcome.failure = RefusalToConvert(request);
  if (!outcome.succeeded()) return outcome;

  // The window is placed once the header and the sample count are known,
  // before the writer opens its output.
  WindowProblem windowProblem = WindowProblem::kNone;
  std::int64_t recordSamples = 0;
  RecordWindow placed;
  std::int64_t windowSamples = 0;
  const RecordWriterFunction announcingWriter = [&](const WaveRecord& whole, const char* output,
                                                    const ConversionOptions& options) {
    WaveRecord record = whole;
    recordSamples = whole.samples.count;
    windowProblem = ApplySampleWindow(request.window, &record);
    if (windowProblem != WindowProblem::kNone) {
      ConversionResult refused;
      refused.status = ConversionStatus::kNoSamples;
      return refused;
    }
    placed = record.window;
    windowSamples = record.samples.count;
    if (request.onHeader) {
      const bool countKnown = record.source == nullptr || record.source->inputBytes() >= 0;
      request.onHeader(InputHeader{record, countKnown ? record.samples.count : -1});
    }
    return writer(record, output, options);
  };
  const ConversionResult result = ConvertWaveFileWith(request.input.c_str(), request.output.c_str(),
                                                      announcingWriter, OptionsFor(request));
  outcome = OutcomeOf(request, result);
  if (windowProblem != WindowProblem::kNone) {
    outcome.failure.reason = WindowReason(windowProblem, recordSamples);
    outcome.failure.window = windowProblem;
    outcome.failure.recordSamples = recordSamples;
  } else if (placed.set && outcome.succeeded()) {
    // The window's samples, of those the input still held when read. The
    // cap matters to a window that reaches it or counts from its end.
    const std::int64_t held = outcome.samplesConverted - placed.first;
    outcome.firstSample = placed.first;
    outcome.samplesConverted = held < 0 ? 0 : held < windowSamples ? held : windowSamples;
    const auto fromTheEnd = [](const SampleBound& bound) {
      return bound.kind == SampleBound::Kind::kIndex && bound.index < 0;
    };
    outcome.cutAtCap =
        outcome.cutAtCap && (placed.first + windowSamples == placed.wholeCount ||
                             fromTheEnd(request.window.start) || fromTheEnd(request.window.stop));
  }
  return outcome;
}

}  // namespace korvane::application
