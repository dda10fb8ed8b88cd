// The NumPy archive, written by the program itself.
#include "application/output_format.h"
#include "export/npz_archive_writer.h"

namespace korvane::application {

extern const OutputFormat kNpzFormat{"npz", ".npz", kChosenByExtension,
                                     "NumPy: arrays time (float64), amplitude (float32) and\n"
                                     "settings (JSON text): np.load('cap1.npz')",
                                     KORVANE_EXPORT_LINKED(WriteNpzArchive)};

}  // namespace korvane::application
