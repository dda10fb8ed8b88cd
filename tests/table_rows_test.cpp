// The plain rows of a table with each backend of the batches, against the
// exact formatter row by row: 16- and 32-bit samples, times that grow and
// that fall, a table too short for the batched rows and the cached 16-bit
// texts, and a long one, from its first plain rows and from far in, where
// runs of rows share a time text and the decade changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "conversion/input/derived_quantities.h"
#include "conversion/number_text/number_format.h"
#include "conversion/table/table_rows.h"
#include "tests/fast_path_backends.h"
#include "tests/test_support.h"

namespace korvane {
namespace {

std::string Exact(double value) {
  char text[kMaxExponentialLength];
  return std::string(text, FormatExponentialExact(value, text));
}

// Samples of every kind: both extremes, zero, small ones, and noise.
std::vector<unsigned char> SampleBytes(int width, std::int64_t count) {
  std::mt19937_64 random(static_cast<unsigned>(width * 1000 + count));
  std::vector<unsigned char> bytes;
  for (std::int64_t i = 0; i < count; ++i) {
    std::int64_t sample = static_cast<std::int64_t>(random());
    if (i % 97 == 0) sample = 0;
    if (i % 89 == 0) sample = width == 2 ? -32768 : INT32_MIN;
    if (i % 83 == 0) sample = width == 2 ? 32767 : INT32_MAX;
    if (i % 7 == 0) sample = static_cast<std::int64_t>(random() % 2001) - 1000;
    for (int b = 0; b < width; ++b) bytes.push_back(static_cast<unsigned char>(sample >> (8 * b)));
  }
  return bytes;
}

TEST(TableRows, PlainRowsAreTheExactTextsForEveryShapeOfTableAndBackend) {
  struct Length {
    const char* what;
    std::int64_t rowCount;  // of the whole table
    std::int64_t first;     // the rows formatted: first .. first + rows - 1
    std::int64_t rows;
  };
  const Length lengths[] = {
      {"a short table", 300, kLabelledRowCount, 300 - kLabelledRowCount},
      {"a long table from its first plain rows", 134217728, kLabelledRowCount, 5000},
      // Rows 10^8 - 1000 .. 10^8 + 3000: runs of up to a hundred rows share
      // a time text, and the time's decade changes at 10^8.
      {"a long table far in", 134217728, 99999000, 4000},
  };
  for (const ExponentialBatches* batches : testing::ExponentialBatchBackends()) {
    for (const int width : {2, 4}) {
      for (const double timeStep : {1e-9, -1e-9}) {
        for (const Length& length : lengths) {
          SCOPED_TRACE(std::string(batches->name) + " backend, " + std::to_string(8 * width) +
                       "-bit samples, step " + std::to_string(timeStep) + ", " + length.what);
          DerivedQuantities quantities;
          quantities.sampleWidth = width;
          quantities.timeStep = timeStep;
          quantities.amplitudeStep = width == 2 ? 3.0517578125e-4 : 4.65e-9;
          const std::vector<unsigned char> samples = SampleBytes(width, length.rows);
          std::string expected;
          for (std::int64_t k = 0; k < length.rows; ++k) {
            const std::int64_t row = length.first + k;
            const double amplitude =
                width == 2 ? AmplitudeOf16(Sample16At(samples.data(), k), quantities.amplitudeStep)
                           : AmplitudeOf32(Sample32At(samples.data(), k), quantities.amplitudeStep);
            expected +=
                ",,," + Exact(static_cast<double>(row) * timeStep) + "," + Exact(amplitude) + ",\n";
          }
          const TableRowFormatter formatter(quantities, nullptr, length.rowCount, LocalDateTime{},
                                            *batches);
          std::vector<char> text(static_cast<std::size_t>(length.rows) *
                                 TableRowFormatter::kMaxSampleRowLength);
          const char* end = formatter.AppendRows(length.first, length.first + length.rows,
                                                 samples.data(), text.data());
          EXPECT_TRUE(testing::SameRows(
              std::string_view(text.data(), static_cast<std::size_t>(end - text.data())),
              expected));
        }
      }
    }
  }
}

}  // namespace
}  // namespace korvane
