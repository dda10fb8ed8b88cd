// The plain CSV table for data tools, summarised with --rows.
#include "application/output_format.h"
#include "conversion/output/plain_csv_writer.h"

namespace korvane::application {

namespace {

// Adapts WritePlainCsvRecord, which takes the row limit as an argument of its own, to the
// three-argument shape that FormatWriter holds.
ConversionResult WriteCsv(const WaveRecord& record, const char* outputPath,
                          const ConversionOptions& options) {
  return WritePlainCsvRecord(record, outputPath, options.maxRows, options);
}

}  // namespace

extern const OutputFormat kCsvFormat{"csv", ".csv",
                                     kSummarised | kWrittenAsTheyCome | kWrittenFrontToBack,
                                     "a plain table for data tools: 'time_s,voltage_V' (or\n"
                                     "current_A), then each sample's exact values, the time\n"
                                     "a double and the amplitude a float, in the shortest\n"
                                     "text that reads back to the same value",
                                     FormatWriter{&WriteCsv}};

}  // namespace korvane::application
