/*
 * Formats a record as plain CSV, with one row per sample, or one row per bucket holding minimum,
 * maximum and mean when the samples outnumber maxRows. The constructor settles that choice, the
 * plan and the header once. layout and FormatBlock then work from the same plan, so the row count
 * announced to WriteRecord matches the rows written.
 */
#include "conversion/plain_csv_writer.h"

#include <charconv>
#include <cstring>
#include <string>

#include "conversion/record_writer.h"
#include "conversion/sample_summary.h"

namespace korvane {

namespace {

constexpr std::int64_t kRowsPerBlock = 32768;
// The longest shortest text of a double ("-2.2250738585072014e-308") and of
// a float ("-1.17549435e-38"), with room to spare.
constexpr std::size_t kMaxDoubleLength = 25;
constexpr std::size_t kMaxFloatLength = 16;
constexpr std::size_t kMaxHeaderLength = 96;

// to_chars picks the shortest text that reads back as the same value. It adds no terminating zero,
// so the returned end is where the next separator goes.
char* AppendDouble(double value, char* out) {
  return std::to_chars(out, out + kMaxDoubleLength, value).ptr;
}

char* AppendFloat(float value, char* out) {
  return std::to_chars(out, out + kMaxFloatLength, value).ptr;
}

class PlainCsvFormat final : public RecordFormat {
 public:
  PlainCsvFormat(const WaveRecord& record, std::int64_t maxRows) : record_(record) {
    // A maxRows of 0 or less means no limit. With maxRows 4, 4 samples stay one row each, but 5
    // are cut into buckets of 2 and give 3 rows.
    summarised_ = maxRows > 0 && record.samples.count > maxRows;
    plan_ = summarised_ ? PlanBuckets(record.samples.count, maxRows)
                        : BucketPlan{1, record.samples.count};
    const std::string column = AmplitudeColumnName(record.quantities);
    header_ = "time_s," + column;
    if (summarised_) header_ += "_min," + column + "_max," + column + "_mean";
    header_ += "\n";
  }

  BlockLayout layout() const override {
    BlockLayout layout;
    layout.rowCount = plan_.bucketCount;
    layout.rowsPerBlock = kRowsPerBlock;
    const std::int64_t rows = layout.rowCount < kRowsPerBlock ? layout.rowCount : kRowsPerBlock;
    // The 4 stands for three commas and a newline, the 2 for one comma and a newline, which makes
    // at most 86 or 43 bytes a row.
    const std::size_t rowLength = summarised_
                                      ? 2 * kMaxDoubleLength + 2 * kMaxFloatLength + 4
                                      : kMaxDoubleLength + kMaxFloatLength + 2;
    layout.blockCapacity = kMaxHeaderLength + static_cast<std::size_t>(rows) * rowLength;
    return layout;
  }

  char* FormatBlock(std::int64_t index, char* out) const override {
    if (index == 0) {
      std::memcpy(out, header_.data(), header_.size());
      out += header_.size();
    }
    // Block 1 starts at row 32768. For an empty record first and last are both 0, so block 0 holds
    // the header alone.
    const std::int64_t first = index * kRowsPerBlock;
    const std::int64_t last =
        first + kRowsPerBlock < plan_.bucketCount ? first + kRowsPerBlock : plan_.bucketCount;
    for (std::int64_t row = first; row < last; ++row) {
      if (summarised_) {
        const BucketSummary summary = SummariseBucket(record_, plan_, row);
        out = AppendDouble(summary.firstTime, out);
        *out++ = ',';
        out = AppendFloat(summary.minimum, out);
        *out++ = ',';
        out = AppendFloat(summary.maximum, out);
        *out++ = ',';
        out = AppendDouble(summary.mean, out);
      } else {
        out = AppendDouble(SampleTime(record_, row), out);
        *out++ = ',';
        out = AppendFloat(SampleAmplitude(record_, row), out);
      }
      *out++ = '\n';
    }
    return out;
  }

 private:
  const WaveRecord& record_;
  bool summarised_ = false;
  BucketPlan plan_;
  std::string header_;
};

}  // namespace

ConversionResult WritePlainCsvRecord(const WaveRecord& record, const char* outputPath,
                                     std::int64_t maxRows, const ConversionOptions& options) {
  const PlainCsvFormat format(record, maxRows);
  return WriteRecord(format, outputPath, options);
}

}  // namespace korvane
