// The NumPy archive, written by the program itself.
#include "application/output_format.h"
#include "export/npz_archive_writer.h"

namespace korvane::application {

namespace {

// Where libdeflate (the CRC-32 of the entries) was found.
#ifdef KORVANE_HAVE_LIBDEFLATE
constexpr FormatWriter kWriter = FormatWriter{&WriteNpzArchive};
#else
constexpr FormatWriter kWriter{};
#endif

}  // namespace

extern const OutputFormat kNpzFormat{"npz", ".npz", kChosenByExtension | kWrittenFrontToBack,
                                     "NumPy: arrays time (float64), amplitude (float32) and\n"
                                     "settings (JSON text): np.load('cap1.npz')",
                                     kWriter};

}  // namespace korvane::application
