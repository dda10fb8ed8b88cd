// A format korvane-convert writes, as one descriptor, and the one list of
// them. What the command line does with a format comes from here: its name
// for -f, the -o extensions that choose it and that derived names take,
// which options apply, the usage errors, the lists of formats in --help,
// whether this build has it, and where its writer is. A format is one file
// in cli/formats/ that defines its descriptor, and one line in
// output_formats.cpp (its lines in --help, the manual page and the bash
// completion are beside the others').
#pragma once

#include <string>
#include <vector>

#include "conversion/job/conversion_options.h"
#include "conversion/job/conversion_result.h"
#include "conversion/input/wave_record.h"

namespace korvane::cli {

// Every writer's shape: the record to outputPath, with the options the
// command line filled in (inputName, maxRows, replaceOutput, ...).
using WriteRecordFunction = ConversionResult (*)(const WaveRecord& record, const char* outputPath,
                                                 const ConversionOptions& options);

// Where a format's writer is: linked into the program, or in a module
// opened only when the format is chosen (for writers whose libraries are
// slow to load; see writer_module.h). Which of the two is the build's
// choice, made by the macros below.
struct FormatWriter {
  WriteRecordFunction inProcess = nullptr;
  const char* moduleFile = nullptr;   // found beside the program
  const char* moduleEntry = nullptr;  // a ModuleWriterEntry (export/module_entry.h)
};

// The writers of the formats whose libraries a build may lack: linked in,
// or (for the slow-loading libraries) in a module, where this build has
// them; none where it has not. A module's writer names its function too:
// that is what a build without modules links instead. The Windows builds
// link every writer into the program: they are static, and each .exe runs
// on its own.
#ifdef _WIN32
#define KORVANE_IN_MODULE(function, file, entry) \
  ::korvane::cli::FormatWriter { &function }
#else
#define KORVANE_IN_MODULE(function, file, entry) \
  ::korvane::cli::FormatWriter { nullptr, file, entry }
#endif
#ifdef KORVANE_HAVE_EXPORTS
#define KORVANE_EXPORT_LINKED(function) \
  ::korvane::cli::FormatWriter { &function }
#define KORVANE_EXPORT_MODULE(function, file, entry) KORVANE_IN_MODULE(function, file, entry)
#else
#define KORVANE_EXPORT_LINKED(function) \
  ::korvane::cli::FormatWriter {}
#define KORVANE_EXPORT_MODULE(function, file, entry) \
  ::korvane::cli::FormatWriter {}
#endif
#ifdef KORVANE_HAVE_XLSX
#define KORVANE_WORKBOOK_MODULE(function, file, entry) KORVANE_IN_MODULE(function, file, entry)
#else
#define KORVANE_WORKBOOK_MODULE(function, file, entry) \
  ::korvane::cli::FormatWriter {}
#endif

// What sets a format apart from the others, or-ed together.
enum FormatTraits : unsigned {
  // An -o name ending in the format's extension (any case) chooses it.
  kChosenByExtension = 1u << 0,
  // Appended to an existing output (the legacy table); else a new file.
  kAppended = 1u << 1,
  // --rows applies: at most that many data rows, samples summarised.
  kSummarised = 1u << 2,
  // Without --rows, a pipe's samples are written as they arrive; else the
  // pipe is first copied, for writers that need the sample count first.
  kWrittenAsTheyCome = 1u << 3,
  // An input whose time step gives no sample rate is refused (kNoSampleRate).
  kNeedsSampleRate = 1u << 4,
};

struct OutputFormat {
  const char* name;       // for -f: "table", "csv", "npz", ...
  const char* extension;  // of derived names: ".csv", ".npz", ...
  unsigned traits;        // FormatTraits
  // Where its writer is; neither in-process nor a module when this build
  // does not have the format, which the command line then refuses.
  FormatWriter writer;

  bool has(FormatTraits trait) const { return (traits & trait) != 0; }
  bool appends() const { return has(kAppended); }
  bool inThisBuild() const { return writer.inProcess != nullptr || writer.moduleFile != nullptr; }
};

// The formats, in the order --help and the error texts name them; the first
// is the default.
const std::vector<const OutputFormat*>& OutputFormats();
const OutputFormat& DefaultFormat();
// The format of that name, or null.
const OutputFormat* FormatNamed(const std::string& name);
// "table, csv, ... or wav": the names of every format.
std::string FormatNameList();
// ".csv, .xlsx, ... or .wav": the extensions derived names take.
std::string FormatExtensionList();

}  // namespace korvane::cli
