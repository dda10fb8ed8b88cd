// The workbook (libxlsxwriter), in the module korvane-xlsx.so.
#include "application/output_format.h"
#include "export/xlsx_workbook_writer.h"

namespace korvane::application {

extern const OutputFormat kXlsxFormat{
    "xlsx", ".xlsx", kChosenByExtension | kSummarised,
    KORVANE_WORKBOOK_MODULE(WriteXlsxWorkbook, "korvane-xlsx.so", "KorvaneWriteXlsxWorkbook")};

}  // namespace korvane::application
