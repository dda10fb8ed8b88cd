// The MATLAB/Octave mat file: MAT Level 5, written by the program itself
// (it needs no library); a record past Level 5's limit, which only --whole
// reaches, as MAT 7.3 through the module korvane-mat.so (libmatio, HDF5)
// where the build has it, that module opened only then. Where nlohmann-json
// (the settings) was found.
#include "application/output_format.h"
#include "export/mat_version_choice.h"
#ifdef KORVANE_HAVE_MATIO
#include <cerrno>
#include <string>

#include "application/writer_module.h"
#endif

namespace korvane::application {

namespace {

#ifdef KORVANE_HAVE_NLOHMANN_JSON
ConversionResult WriteMat(const WaveRecord& record, const char* outputPath,
                          const ConversionOptions& options) {
  RecordWriterFunction writeMat73;
#ifdef KORVANE_HAVE_MATIO
  writeMat73 = [](const WaveRecord& large, const char* path, const ConversionOptions& given) {
    ConversionResult result;
    std::string loaderError;
    const ModuleWriterEntry write =
        WriterModuleEntry("korvane-mat.so", "KorvaneWriteMatFile", &loaderError);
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

constexpr FormatWriter kWriter{&WriteMat};
#else
constexpr FormatWriter kWriter{};
#endif

}  // namespace

extern const OutputFormat kMatFormat{"mat", ".mat", kChosenByExtension,
                                     "MATLAB/Octave (Level 5; MAT 7.3 for columns past 2 GiB):\n"
                                     "time (double), amplitude (single) and the struct\n"
                                     "settings: load('cap1.mat'), scipy.io.loadmat",
                                     kWriter};

}  // namespace korvane::application
