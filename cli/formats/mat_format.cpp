// The MATLAB/Octave mat file: MAT Level 5, written by the program itself
// (it needs no library); a record past Level 5's limit, which only --whole
// reaches, as MAT 7.3 through the module korvane-mat.so (libmatio, HDF5)
// where the build has it, that module opened only then.
#include "cli/output_format.h"
#include "export/mat_version_choice.h"
#ifdef KORVANE_HAVE_MAT73
#include <cerrno>
#include <string>

#include "cli/writer_module.h"
#endif

namespace korvane::cli {

namespace {

#ifdef KORVANE_HAVE_EXPORTS
ConversionResult WriteMat(const WaveRecord& record, const char* outputPath,
                          const ConversionOptions& options) {
  RecordWriterFunction writeMat73;
#ifdef KORVANE_HAVE_MAT73
  writeMat73 = [](const WaveRecord& large, const char* path, const ConversionOptions& given) {
    ConversionResult result;
    std::string loaderError;
    const auto write = reinterpret_cast<ModuleWriterEntry>(
        OpenWriterModule("korvane-mat.so", "KorvaneWriteMatFile", &loaderError));
    if (write == nullptr) {
      // One line for the input, as for any failure of it; the others go on.
      result.status = ConversionStatus::kTooLargeForFormat;
      result.systemError = ELIBACC;
      return result;
    }
    write(&large, path, &given, &result);
    return result;
  };
#endif
  return WriteMatVersionFor(record, outputPath, options, writeMat73);
}
#endif

}  // namespace

extern const OutputFormat kMatFormat{"mat", ".mat", kChosenByExtension,
                                     KORVANE_EXPORT_LINKED(WriteMat)};

}  // namespace korvane::cli
