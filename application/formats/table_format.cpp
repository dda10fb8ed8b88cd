// The legacy table, the dialog program's, appended: the default. An -o name
// ending in .csv stays this table's output, as it always was.
#include "application/output_format.h"
#include "conversion/output/csv_table_writer.h"

namespace korvane::application {

extern const OutputFormat kTableFormat{"table", ".csv",
                                       kAppended | kWrittenAsTheyCome | kWrittenFrontToBack,
                                       "the dialog program's table (the default): labelled\n"
                                       "rows, then time and amplitude to 7 digits; appended",
                                       FormatWriter{&WriteCsvTableRecord}};

}  // namespace korvane::application
