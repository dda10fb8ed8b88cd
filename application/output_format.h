// A format Korvane writes, as one descriptor, and the one list of them.
// What the faces do with a format comes from here: its name (-f, format=),
// the output extensions that choose it and that derived names take, which
// options apply, the usage errors, its description and the lists of
// formats in --help, whether this build has it, and where its writer is. A
// format is one file in application/formats/ that defines its descriptor,
// and one line in output_formats.cpp (the manual page and the bash
// completion name it too, which their tests check against --help).
#pragma once

#include <string>
#include <vector>

#include "conversion/job/conversion_options.h"
#include "conversion/job/conversion_result.h"
#include "conversion/input/wave_record.h"

namespace korvane::application {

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

// The writer of a format whose library is slow to load: in a module, or
// linked in where the build has no modules. The Windows builds link every
// writer into the program: they are static, and each .exe runs on its own.
// Whether the build has the library at all is the format's own switch,
// KORVANE_HAVE_<LIBRARY> (export/CMakeLists.txt), which its descriptor
// file tests.
#ifdef _WIN32
#define KORVANE_IN_MODULE(function, file, entry) \
  ::korvane::application::FormatWriter { &function }
#else
#define KORVANE_IN_MODULE(function, file, entry) \
  ::korvane::application::FormatWriter { nullptr, file, entry }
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
  // Written front to back through Write, never sought in nor named: it can
  // go to standard output (-o -), a pipe or a device.
  kWrittenFrontToBack = 1u << 5,
};

struct OutputFormat {
  const char* name;       // for -f: "table", "csv", "npz", ...
  const char* extension;  // of derived names: ".csv", ".npz", ...
  unsigned traits;        // FormatTraits
  // Its description in --help's list of formats: the lines beside its
  // name, '\n' between them.
  const char* help;
  // Where its writer is; neither in-process nor a module when this build
  // does not have the format, which the command line then refuses.
  FormatWriter writer;

  bool has(FormatTraits trait) const { return (traits & trait) != 0; }
  bool appends() const { return has(kAppended); }
  // The tables (the legacy one, csv, xlsx) write rows, one per sample unless
  // summarised; the other formats store the samples.
  bool writesRows() const { return appends() || has(kSummarised); }
  bool inThisBuild() const { return writer.inProcess != nullptr || writer.moduleFile != nullptr; }
};

// The formats, in the order --help and the error texts name them; the first
// is the default.
const std::vector<const OutputFormat*>& OutputFormats();
const OutputFormat& DefaultFormat();
// The format of that name, or null.
const OutputFormat* FormatNamed(const std::string& name);
// The format an output of that name is written in when none is named: the
// one chosen by its extension (any case), else the default.
const OutputFormat& FormatForOutputName(const std::string& output);
// "table, csv, ... or wav": the names of every format, or of those with
// every trait in traits.
std::string FormatNameList(unsigned traits = 0);
// ".csv, .xlsx, ... or .wav": the extensions derived names take.
std::string FormatExtensionList();

}  // namespace korvane::application
