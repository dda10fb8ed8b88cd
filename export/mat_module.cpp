// The entry of korvane-mat.so (see export_module.h).
#include "export/export_module.h"
#include "export/mat_file_writer.h"

KORVANE_MODULE_ENTRY void KorvaneWriteMatFile(const korvane::WaveRecord* record,
                                              const char* outputPath,
                                              const korvane::ExportRequest* request,
                                              const korvane::ConversionOptions* options,
                                              korvane::ConversionResult* result) {
  *result = korvane::WriteMatFile(*record, outputPath, *request, *options);
}
