/*
 * Converts one input into one output and hands back the result with a worded reason, printing
 * nothing itself. ConvertSingleInput first refuses hopeless pairs, then opens the export module if
 * the format has one, sets the options, and runs the conversion with the writer WriterFor builds.
 * The module's entry travels as an untyped pointer, which WriterFor casts to the signature of the
 * format's family. A null writer is not an error: it selects the legacy table, which has its own
 * conversion call and keeps the default way of opening the output.
 */
#include "cli/single_conversion.h"

#include <cerrno>

#include "cli/failure_message.h"
#include "cli/file_checks.h"
#include "cli/output_naming.h"
#include "conversion/convert.h"
#include "conversion/plain_csv_writer.h"
#include "conversion/sample_source.h"
#include "conversion/wave_reader.h"
#if defined(KORVANE_HAVE_XLSX) || defined(KORVANE_HAVE_EXPORTS)
#include "export/export_module.h"
#endif
#ifdef KORVANE_HAVE_EXPORTS
#include "export/export_request.h"
#include "export/npz_archive_writer.h"
#include "export/sigrok_session_writer.h"
#endif

// The steps are those of batch_conversion.cpp's ConvertOne, which prints as
// it goes; the two are to become one once the formats have a single list.
namespace korvane::cli {

namespace {

#if defined(KORVANE_HAVE_XLSX) || defined(KORVANE_HAVE_EXPORTS)
// Formats whose writer is reached through a module opened at run time; null means that there is
// nothing to load. Together with ExportFor it splits npz, mat, sr and wav: each must be found by
// exactly one of the two, because WriterFor calls the module entry whenever ExportFor gives null.
const ExportModule* ModuleFor(OutputFormat format) {
  switch (format) {
    case OutputFormat::kMat: return &kMatModule;
    case OutputFormat::kWav: return &kWavModule;
    case OutputFormat::kXlsx: return &kXlsxModule;
    default: return nullptr;
  }
}
#endif

#ifdef KORVANE_HAVE_EXPORTS
using ExportFunction = ConversionResult (*)(const WaveRecord&, const char*, const ExportRequest&,
                                            const ConversionOptions&);

ExportFunction ExportFor(OutputFormat format) {
  switch (format) {
    case OutputFormat::kNpz: return &WriteNpzArchive;
    case OutputFormat::kSr: return &WriteSigrokSession;
    default: return nullptr;
  }
}
#endif

// The writer of line's format, or null for the legacy table.
RecordWriterFunction WriterFor(const CommandLine& line, const std::string& input,
                               void* moduleEntry) {
  // Copied out so that the closures hold the number itself rather than a reference to line.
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
      // The cast is unchecked, so the entry must come from the module that ModuleFor names for
      // this same format.
      const auto write = reinterpret_cast<WorkbookModuleEntry>(moduleEntry);
      return [request, write](const WaveRecord& record, const char* output,
                              const ConversionOptions& options) {
        ConversionResult result;
        // The entry takes everything by pointer and reports through result; the pointers need to
        // hold only for this call, and request lives in the closure.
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
        // The captured request is const inside the closure, so each call fills in a copy. Whether
        // the samples were cut is asked of the record's source here, as there is no record yet
        // when the closure is built.
        ExportRequest known = request;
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

}  // namespace

SingleConversion ConvertSingleInput(const CommandLine& line, const std::string& input,
                                    const std::string& output, const std::atomic<bool>* cancel) {
  SingleConversion done;
  const bool appends = line.format == OutputFormat::kTable;
  // Both refusals come before any module is loaded or output opened, so they leave the files as
  // they are. No open has failed at this point, hence the error code is supplied by hand.
  if (IsFolder(input)) {
    done.result.status = ConversionStatus::kInputOpenFailed;
    done.result.systemError = EISDIR;
    done.reason = FolderInputReason();
    return done;
  }
  // Two different spellings of one file have to be caught too, since the table would be appended
  // to the waveform and the other formats could replace it.
  if (SameExistingFile(input, output)) {
    done.result.status = ConversionStatus::kOutputOpenFailed;
    done.reason = appends ? TableOverInputReason(output) : OutputOverInputReason(output);
    return done;
  }
  void* moduleEntry = nullptr;
#if defined(KORVANE_HAVE_XLSX) || defined(KORVANE_HAVE_EXPORTS)
  if (const ExportModule* module = ModuleFor(line.format)) {
    std::string loaderError;
    // Loaded ahead of the conversion, so that a missing module fails before the output is touched.
    // For npz and sr moduleEntry stays null, and their writers never use it.
    moduleEntry = OpenExportModule(*module, &loaderError);
    if (moduleEntry == nullptr) {
      done.result.status = ConversionStatus::kOutputOpenFailed;
      done.reason = ModuleLoadReason(FormatName(line.format), loaderError);
      return done;
    }
  }
#endif
  ConversionOptions options;
  options.cancel = cancel;
  options.sampleByteLimit = line.whole ? kNoSampleByteLimit : kDefaultSampleByteLimit;
  // Only the table and a csv with rows 0 can write an input of unknown size as it comes. A csv
  // with rows 10000, for instance, needs the sample count before its first row to size the
  // buckets, so a pipe is counted first.
  if (!(appends || (line.format == OutputFormat::kCsv && line.rows == 0))) {
    options.streams = StreamHandling::kCountFirst;
  }
  const RecordWriterFunction writer = WriterFor(line, input, moduleEntry);
  // The table leaves openOutput null, which means the real appending output; every other writer
  // gets a new file, or a replacing one with overwrite.
  if (writer) {
    options.openOutput = line.overwrite ? &OpenReplacingFileTableOutput : &OpenNewFileTableOutput;
  }
  done.result = writer ? ConvertWaveFileWith(input.c_str(), output.c_str(), writer, options)
                       : ConvertWaveFileDetailed(input.c_str(), output.c_str(), options);
  if (!done.result.ok()) done.reason = FailureReason(done.result, output, appends);
  return done;
}

}  // namespace korvane::cli
