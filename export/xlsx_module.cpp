// The entry of korvane-xlsx.so (see export_module.h).
#include "export/export_module.h"
#include "export/xlsx_workbook_writer.h"

KORVANE_MODULE_ENTRY void KorvaneWriteXlsxWorkbook(const korvane::WaveRecord* record,
                                                   const char* outputPath,
                                                   const korvane::WorkbookRequest* request,
                                                   const korvane::ConversionOptions* options,
                                                   korvane::ConversionResult* result) {
  *result = korvane::WriteXlsxWorkbook(*record, outputPath, *request, *options);
}
