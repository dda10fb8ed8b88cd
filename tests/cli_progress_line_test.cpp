// The progress bar's line: a name too long for the terminal, a narrow
// terminal, the figures it shows, and the line that replaces it at the end.
#include <gtest/gtest.h>

#include <string>

#include "cli/progress_estimator.h"
#include "cli/progress_line.h"

namespace korvane::cli {
namespace {

// A name shortened to "...tail" keeps whole characters: at every width the
// cut falls somewhere else in the two-, three- and four-byte characters.
TEST(ProgressLine, ALongNameIsCutBetweenCharacters) {
  const std::string name =
      "Messungen \xE6\xB5\x8B\xE9\x87\x8F \xD0\x98\xD0\xB7\xD0\xBC\xD0\xB5\xD1\x80\xD0\xB5"
      "\xD0\xBD\xD0\xB8\xD1\x8F/\xD0\x97\xD0\xBE\xD0\xBD\xD0\xB4 \xE1\xBA\x9E \xF0\x9F\x8E\x9B"
      " \xE6\xB3\xA2\xE5\xBD\xA2 \xE4\xB8\x80.wfm";
  ProgressSnapshot snapshot;
  snapshot.percent = 42;
  int cuts = 0;
  for (int columns = 50;; ++columns, ++cuts) {
    const std::string line = RenderProgressLine(name, snapshot, columns);
    if (line.compare(0, name.size(), name) == 0) break;  // wide enough for the whole name
    SCOPED_TRACE(line);
    ASSERT_EQ(line.compare(0, 3, "..."), 0);
    const std::string tail = line.substr(3, line.find(" [") - 3);
    ASSERT_FALSE(tail.empty());
    EXPECT_NE(static_cast<unsigned char>(tail[0]) & 0xC0, 0x80) << "starts inside a character";
    EXPECT_EQ(name.compare(name.size() - tail.size(), tail.size(), tail), 0);
  }
  EXPECT_GE(cuts, 30) << "too few widths to cut at every byte of a character";
}

// The percent is that of the rows written, so that the two agree: the job's
// 27 % (10 of them loading) is 18 % of the rows, not 27 % beside 18.9M rows.
TEST(ProgressLine, PercentAndRowCountAgree) {
  ProgressEstimator estimator(100000000, 2);
  EXPECT_TRUE(estimator.Update(5, 0.1).loading);
  EXPECT_EQ(estimator.Update(5, 0.1).percent, 0);
  const struct {
    int jobPercent;
    int percent;
    std::int64_t rows;
  } cases[] = {{10, 0, 0}, {27, 18, 18888888}, {55, 50, 50000000}, {100, 100, 100000000}};
  for (const auto& c : cases) {
    const ProgressSnapshot snapshot = estimator.Update(c.jobPercent, 1.0);
    EXPECT_FALSE(snapshot.loading);
    EXPECT_EQ(snapshot.percent, c.percent) << c.jobPercent;
    EXPECT_EQ(snapshot.rowsDone, c.rows) << c.jobPercent;
    EXPECT_EQ(snapshot.rowsDone * 100 / 100000000, snapshot.percent) << c.jobPercent;
  }
}

// However narrow the terminal, the line fits, and what is left of the
// figures is whole: the speed goes first, then the time left.
TEST(ProgressLine, NarrowTerminalsDropWholeFigures) {
  ProgressSnapshot snapshot;
  snapshot.loading = false;
  snapshot.percent = 27;
  snapshot.rowsDone = 18900000;
  snapshot.megabytesPerSecond = 312.5;
  snapshot.secondsLeft = 7;
  const struct {
    int columns;
    const char* figures;  // what the line ends in
  } cases[] = {
      {120, "]  27%  18.9M rows  312.5 MB/s  0:07 left"},
      {80, "]  27%  18.9M rows  312.5 MB/s  0:07 left"},
      {50, "]  27%  18.9M rows  0:07 left"},
      {40, "]  27%  18.9M rows"},
      {30, "]  27%"},
  };
  for (const auto& c : cases) {
    const std::string line = RenderProgressLine("/work/captures/cap1.wfm", snapshot, c.columns);
    SCOPED_TRACE(line);
    EXPECT_LE(static_cast<int>(line.size()), c.columns - 1);
    const std::string end = c.figures;
    ASSERT_GE(line.size(), end.size());
    EXPECT_EQ(line.substr(line.size() - end.size()), end);
  }
  snapshot.loading = true;
  snapshot.percent = 0;
  const std::string reading = RenderProgressLine("cap1.wfm", snapshot, 50, "samples");
  EXPECT_EQ(reading.substr(reading.size() - 15), "]   0%  reading");
  snapshot.loading = false;
  const std::string samples = RenderProgressLine("cap1.wfm", snapshot, 60, "samples");
  EXPECT_NE(samples.find("  18.9M samples  0:07 left"), std::string::npos) << samples;
}

TEST(ProgressLine, FinishedLineCountsRowsOrSamplesAndSaysWhenSummarised) {
  const struct {
    FinishedCount count;
    const char* expected;
  } cases[] = {
      {{2000, "row", 0}, "cap1.wfm -> out: 2000 rows, 55.3 kB in 0.01 s"},
      {{1, "row", 0}, "cap1.wfm -> out: 1 row, 55.3 kB in 0.01 s"},
      {{2000, "sample", 0}, "cap1.wfm -> out: 2000 samples, 55.3 kB in 0.01 s"},
      {{1040448, "row", 134217728},
       "cap1.wfm -> out: 1040448 rows summarising 134217728 samples, 55.3 kB in 0.01 s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RenderFinishedLine("cap1.wfm", "out", c.count, 55300, 0.01), c.expected);
  }
}

}  // namespace
}  // namespace korvane::cli
