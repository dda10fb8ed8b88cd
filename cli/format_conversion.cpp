/*
 * Takes one input to one output: refuses a pair that cannot be tried, finds the format's writer,
 * turns the request into conversion options, runs the conversion and words its failure. The
 * refusal comes first, before a module is opened or the output touched. Each failing return sets
 * both the status and the reason, because success is judged by the reason being empty.
 */
#include "cli/format_conversion.h"

#include <cerrno>

#include "cli/failure_message.h"
#include "cli/file_checks.h"
#include "cli/output_naming.h"
#include "cli/writer_module.h"
#include "conversion/pipeline/convert.h"

namespace korvane::cli {

namespace {

// The format's writer; moduleEntry: its module's entry, for a format whose
// writer is in one.
RecordWriterFunction WriterFor(const OutputFormat& format, void* moduleEntry) {
  // An in-process writer wins; moduleEntry is then ignored and may be null.
  if (format.writer.inProcess != nullptr) return format.writer.inProcess;
  const auto entry = reinterpret_cast<ModuleWriterEntry>(moduleEntry);
  // The module's entry returns its result through a pointer, so this wraps it in the signature of
  // an in-process writer. The entry is captured by value, as the returned function outlives this
  // call.
  return [entry](const WaveRecord& record, const char* output, const ConversionOptions& options) {
    ConversionResult result;
    entry(&record, output, &options, &result);
    return result;
  };
}

}  // namespace

std::string ReasonNotToConvert(const std::string& input, const std::string& output,
                               const OutputFormat& format) {
  if (IsFolder(input)) return FolderInputReason();
  if (SameExistingFile(input, output)) {
    return format.appends() ? TableOverInputReason(output) : OutputOverInputReason(output);
  }
  return "";
}

std::int64_t SampleByteLimit(bool whole) {
  return whole ? kNoSampleByteLimit : kDefaultSampleByteLimit;
}

FormatConversion ConvertToFormat(const std::string& input, const std::string& output,
                                 const OutputFormat& format, const FormatRequest& request) {
  FormatConversion conversion;
  conversion.reason = ReasonNotToConvert(input, output, format);
  if (!conversion.ok()) {
    // Both refusals share this status; only a folder also gets a system error code.
    conversion.result.status = ConversionStatus::kInputOpenFailed;
    // The system's own word for it, for callers that report errno.
    if (IsFolder(input)) conversion.result.systemError = EISDIR;
    return conversion;
  }
  void* moduleEntry = request.moduleEntry;
  // An entry the caller opened already is used as it is.
  if (format.writer.inProcess == nullptr && moduleEntry == nullptr) {
    std::string loaderError;
    moduleEntry =
        OpenWriterModule(format.writer.moduleFile, format.writer.moduleEntry, &loaderError);
    if (moduleEntry == nullptr) {
      conversion.result.status = ConversionStatus::kOutputOpenFailed;
      conversion.reason = ModuleLoadReason(format.name, loaderError);
      return conversion;
    }
  }
  ConversionOptions options;
  options.cancel = request.cancel;
  options.sampleByteLimit = SampleByteLimit(request.whole);
  // Summaries and most formats need the sample count before they write.
  if (!format.has(kWrittenAsTheyCome) || request.rows > 0) {
    // The csv format is written as its samples come, yet with --rows 100 it has to count first.
    options.streams = StreamHandling::kCountFirst;
  }
  // An appending format keeps the default way of opening its output.
  if (!format.appends()) {
    options.openOutput =
        request.overwrite ? &OpenReplacingFileTableOutput : &OpenNewFileTableOutput;
  }
  options.replaceOutput = request.overwrite;
  options.maxRows = request.rows;
  options.inputName = FileNamePart(input);
  // Without a counter of the caller's, the default progress sink stays in place.
  if (request.progress != nullptr) options.progress = ProgressSink(request.progress);
  conversion.result =
      ConvertWaveFileWith(input.c_str(), output.c_str(), WriterFor(format, moduleEntry), options);
  if (!conversion.result.ok()) {
    // A failed conversion never gives a new file the output's name: what
    // is there now was there before.
    conversion.reason = FailureReason(conversion.result, output, format.appends(), Exists(output));
  }
  return conversion;
}

}  // namespace korvane::cli
