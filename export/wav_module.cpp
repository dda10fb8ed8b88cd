// The entry of korvane-wav.so (see export_module.h).
#include "export/export_module.h"
#include "export/wav_file_writer.h"

KORVANE_MODULE_ENTRY void KorvaneWriteWavFile(const korvane::WaveRecord* record,
                                              const char* outputPath,
                                              const korvane::ExportRequest* request,
                                              const korvane::ConversionOptions* options,
                                              korvane::ConversionResult* result) {
  *result = korvane::WriteWavFile(*record, outputPath, *request, *options);
}
