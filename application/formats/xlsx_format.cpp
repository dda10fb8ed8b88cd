// The workbook (libxlsxwriter), in the module korvane-xlsx.so.
#include "application/output_format.h"
#include "export/xlsx_workbook_writer.h"

namespace korvane::application {

extern const OutputFormat kXlsxFormat{
    "xlsx", ".xlsx", kChosenByExtension | kSummarised,
    "a workbook: a chart, a Settings sheet and a Data\n"
    "sheet of numbers; chosen by -o NAME.xlsx too.\n"
    "Past 1048575 samples the Data sheet is summarised\n"
    "as with --rows 1048575",
    KORVANE_WORKBOOK_MODULE(WriteXlsxWorkbook, "korvane-xlsx.so", "KorvaneWriteXlsxWorkbook")};

}  // namespace korvane::application
