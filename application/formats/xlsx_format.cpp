// The workbook (libxlsxwriter), in the module korvane-xlsx.so.
#include "application/output_format.h"
#include "export/xlsx_workbook_writer.h"

namespace korvane::application {

namespace {

// Where libxlsxwriter was found.
#ifdef KORVANE_HAVE_XLSXWRITER
constexpr FormatWriter kWriter =
    KORVANE_IN_MODULE(WriteXlsxWorkbook, "korvane-xlsx.so", "KorvaneWriteXlsxWorkbook");
#else
// An empty writer keeps kXlsxFormat defined, name and help text included, in a build without
// libxlsxwriter.
constexpr FormatWriter kWriter{};
#endif

}  // namespace

// A worksheet has at most 1048576 rows, so the limit of 1048575 samples leaves one row free.
// kSummarised is shared with csv, the other format that takes a row limit.
extern const OutputFormat kXlsxFormat{"xlsx", ".xlsx", kChosenByExtension | kSummarised,
                                      "a workbook: a chart, a Settings sheet and a Data\n"
                                      "sheet of numbers; chosen by -o NAME.xlsx too.\n"
                                      "Past 1048575 samples the Data sheet is summarised\n"
                                      "as with --rows 1048575",
                                      kWriter};

}  // namespace korvane::application
