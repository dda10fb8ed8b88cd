// The one-input entry other callers use: it converts as korvane-convert
// does and hands back the failure in its words instead of printing it.
#include <gtest/gtest.h>

#include <string>

#include "cli/format_conversion.h"
#include "cli/output_format.h"
#include "tests/test_support.h"
#include "tools/wave_file_builder.h"

namespace korvane {
namespace {

using cli::ConvertToFormat;
using cli::FormatConversion;
using cli::FormatNamed;
using cli::FormatRequest;
using testing::FileExists;
using testing::ReadWholeFile;
using testing::ScratchDir;
using testing::WriteWholeFile;

// Calls ConvertToFormat directly on files in a scratch folder, once for each row, and checks what
// comes back in FormatConversion. A success must report its row count and leave the output file; a
// failure must carry its reason in the returned value. The rows share one input and one folder, so
// each successful row writes to a name of its own.
TEST(FormatConversion, ConvertsOrSaysWhyNotWithoutPrinting) {
  ScratchDir dir;
  WaveFileBuilder wave = WaveFileBuilder::WorkedExample();
  for (int i = 0; i < 1000; ++i) wave.add16(static_cast<std::int16_t>(i - 500));
  WriteWholeFile(dir.file("in.wfm"), wave.str());
  // Stands in the way of the row that writes to taken.csv; its bytes are read again at the end.
  WriteWholeFile(dir.file("taken.csv"), "earlier");
  // A format whose module is missing: its reason names the loader's error.
  cli::OutputFormat missingModule = *FormatNamed("csv");
  // Changes only the local copy, so the csv rows still use the real writer.
  missingModule.writer = cli::FormatWriter{nullptr, "korvane-missing.so", "KorvaneWriteNothing"};
  const struct {
    const char* what;
    const cli::OutputFormat* format;
    std::string input;
    std::string output;
    std::int64_t rows;
    std::string reasonStart;  // "" for success
  } cases[] = {
      {"table", FormatNamed("table"), "in.wfm", "out.csv", 0, ""},
      {"summarised csv", FormatNamed("csv"), "in.wfm", "rows.csv", 10, ""},
      {"an existing new-file output", FormatNamed("csv"), "in.wfm", "taken.csv", 0,
       "taken.csv exists"},
      {"a folder as input", FormatNamed("table"), ".", "x.csv", 0, "is a folder"},
      {"the input as output", FormatNamed("csv"), "in.wfm", "in.wfm", 0,
       "cannot write the output over the input"},
      {"a missing input", FormatNamed("table"), "none.wfm", "y.csv", 0, "cannot open"},
      {"a missing module", &missingModule, "in.wfm", "z.csv", 0, "cannot load the csv writer ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FormatRequest request;
    // Other settings keep their defaults, under which an existing csv output is refused.
    request.rows = c.rows;
    const FormatConversion done =
        ConvertToFormat(dir.file(c.input), dir.file(c.output), *c.format, request);
    if (c.reasonStart.empty()) {
      EXPECT_TRUE(done.ok()) << done.reason;
      EXPECT_TRUE(done.result.ok());
      // Zero rows means no summary, so all 1000 samples are written; 10 gives ten summary rows.
      EXPECT_EQ(done.result.rowsWritten, c.rows > 0 ? c.rows : 1000);
      EXPECT_TRUE(FileExists(dir.file(c.output)));
    } else {
      EXPECT_FALSE(done.ok());
      EXPECT_FALSE(done.result.ok());
      // The words may stand anywhere in the reason, not only at its start.
      EXPECT_NE(done.reason.find(c.reasonStart), std::string::npos) << done.reason;
    }
  }
  // The refusal must also have left the earlier file's bytes untouched.
  EXPECT_EQ(ReadWholeFile(dir.file("taken.csv")), "earlier");
}

}  // namespace
}  // namespace korvane
