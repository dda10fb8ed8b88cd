// The MATLAB/Octave MAT 7.3 file (libmatio, HDF5), in the module
// korvane-mat.so.
#include "cli/output_format.h"
#include "export/mat_file_writer.h"

namespace korvane::cli {

extern const OutputFormat kMatFormat{
    "mat", ".mat", kChosenByExtension,
    KORVANE_EXPORT_MODULE(WriteMatFile, "korvane-mat.so", "KorvaneWriteMatFile")};

}  // namespace korvane::cli
