// The entry of korvane-wav.so (see module_entry.h).
#include "export/module_entry.h"
#include "export/wav_file_writer.h"

KORVANE_MODULE_ENTRY(KorvaneWriteWavFile, korvane::WriteWavFile)
