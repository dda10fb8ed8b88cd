// The entry of korvane-mat.so (see module_entry.h).
#include "export/mat_file_writer.h"
#include "export/module_entry.h"

KORVANE_MODULE_ENTRY(KorvaneWriteMatFile, korvane::WriteMatFile)
