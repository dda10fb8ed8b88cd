// The NumPy archive, written by the program itself.
#include "application/output_format.h"
#include "export/npz_archive_writer.h"

namespace korvane::application {

extern const OutputFormat kNpzFormat{"npz", ".npz", kChosenByExtension,
                                     KORVANE_EXPORT_LINKED(WriteNpzArchive)};

}  // namespace korvane::application
