// The legacy table, the dialog program's, appended: the default. An -o name
// ending in .csv stays this table's output, as it always was.
#include "cli/output_format.h"
#include "conversion/output/csv_table_writer.h"

namespace korvane::cli {

extern const OutputFormat kTableFormat{"table", ".csv", kAppended | kWrittenAsTheyCome,
                                       FormatWriter{&WriteCsvTableRecord}};

}  // namespace korvane::cli
