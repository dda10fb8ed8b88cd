// The time column's run predictor: rows that share a printed time are found
// without formatting each of them, and no row is ever given a text that is
// not exactly its own i x step.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "conversion/number_text/number_format.h"
#include "conversion/table/time_column.h"
#include "tests/test_support.h"

namespace korvane {
namespace {

std::string Direct(std::int64_t row, double step) {
  char text[kMaxExponentialLength];
  return std::string(text, FormatExponential(static_cast<double>(row) * step, text));
}

std::string TextOf(const TimeText& t) { return std::string(t.text, t.length); }

TEST(TimeColumn, RunsEndExactlyWhereTheNextTextBegins) {
  // 99999500 x 1e-9 runs into a decade boundary, where runs grow tenfold;
  // 2^27 - 1000 is near the end of the largest record.
  const std::int64_t starts[] = {12, 9999950, 99999500, 134216728};
  constexpr std::int64_t kRows = 1000;
  for (double step : testing::kTimeColumnSteps) {
    for (std::int64_t start : starts) {
      SCOPED_TRACE(std::to_string(step) + " from row " + std::to_string(start));
      const TimeColumn times(step);
      const std::int64_t last = start + kRows;
      std::int64_t row = start;
      TimeText text = times.At(row);
      while (row < last) {
        ASSERT_EQ(TextOf(text), Direct(row, step));
        TimeText next;
        const std::int64_t end = times.RunEnd(row, text, last, &next);
        ASSERT_GT(end, row);
        ASSERT_LE(end, last);
        // Every row of the run prints the run's text, and the run is whole.
        for (std::int64_t r = row; r < end; ++r) ASSERT_EQ(Direct(r, step), TextOf(text)) << r;
        if (end < last) {
          ASSERT_NE(Direct(end, step), TextOf(text)) << end;
          ASSERT_EQ(TextOf(next), Direct(end, step));
        }
        row = end;
        text = next;
      }
    }
  }
}

TEST(TimeColumn, RunsAreOnlyWorthFindingWhereRowsShareTexts) {
  const double kInfinity = std::numeric_limits<double>::infinity();
  struct Case {
    double step;
    std::int64_t row;
    std::int64_t last;
    bool worth;
    std::int64_t until;
  };
  const Case cases[] = {
      // Early rows all differ; the answer holds to the end of the decade.
      {1e-9, 12, 1000, false, 100},
      {1e-9, 12, 50, false, 50},
      // Far into a long record, runs of about 100 rows.
      {1e-9, 100000000, 100001000, true, 100001000},
      // The decade ends before last: the answer is asked again from there
      // (runs of about ten rows, then of about a hundred).
      {1e-9, 99999500, 100000500, true, 100000000},
      {1e-8, 9999950, 10000050, false, 10000000},
      // Row 0, zero, infinite and NaN steps: never worth it, up to last.
      {1e-9, 0, 1000, false, 1000},
      {0.0, 5000, 9000, false, 9000},
      {kInfinity, 5000, 9000, false, 9000},
      {std::numeric_limits<double>::quiet_NaN(), 5000, 9000, false, 9000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.step) + " at row " + std::to_string(c.row));
    std::int64_t until = -1;
    EXPECT_EQ(TimeColumn(c.step).RunsWorthFinding(c.row, c.last, &until), c.worth);
    // The decade's end comes from pow and division, which runtimes round a
    // little differently: a row past it is as good an answer.
    EXPECT_GE(until, c.until);
    EXPECT_LE(until, c.until + 1 < c.last ? c.until + 1 : c.last);
  }
}

}  // namespace
}  // namespace korvane
