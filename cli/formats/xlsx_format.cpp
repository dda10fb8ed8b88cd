// The workbook (libxlsxwriter), in the module korvane-xlsx.so.
#include "cli/output_format.h"
#include "export/xlsx_workbook_writer.h"

namespace korvane::cli {

extern const OutputFormat kXlsxFormat{
    "xlsx", ".xlsx", kChosenByExtension | kSummarised,
    KORVANE_WORKBOOK_MODULE(WriteXlsxWorkbook, "korvane-xlsx.so", "KorvaneWriteXlsxWorkbook")};

}  // namespace korvane::cli
