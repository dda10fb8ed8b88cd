// The progress bar's line with a name too long for the terminal.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace korvane::cli
