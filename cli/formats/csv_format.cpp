// The plain CSV table for data tools, summarised with --rows.
#include "cli/output_format.h"
#include "conversion/output/plain_csv_writer.h"

namespace korvane::cli {

namespace {

ConversionResult WriteCsv(const WaveRecord& record, const char* outputPath,
                          const ConversionOptions& options) {
  return WritePlainCsvRecord(record, outputPath, options.maxRows, options);
}

}  // namespace

extern const OutputFormat kCsvFormat{"csv", ".csv", kSummarised | kWrittenAsTheyCome,
                                     FormatWriter{&WriteCsv}};

}  // namespace korvane::cli
